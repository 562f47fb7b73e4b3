#pragma once
// Reading a production document ahead of its turn: into data of its own, then
// appended to the data of the documents before it exactly as if it had been
// read into that data in turn.

#include <string>
#include <vector>

#include "hpr/ReadHpr.h"
#include "hpr/HprData.h"

// Data ready to read one document into on its own: the dictionaries, and the
// header fields marked as not read yet.
void PrepareReadAhead(THprData& part);

// Appends `part` (read into data from PrepareReadAhead, without error) to
// `data`, with the result reading it into `data` would have given. False, with
// `data` untouched, where the documents before it would have changed the
// reading (a stem key met before, a multi-tree bunch running on, no room for
// its stems, ...): the document must then be read again into `data`.
// `why`, when given, gets the reason of a false.
bool AppendReadAhead(THprData& data, THprData& part, std::string* why = nullptr);
