#pragma once
// The control-measurement reader: one StanForD 2010 "HarvestingQualityControl"
// document into THqcData.

#include <string>

#include "hpr/HqcData.h"

class TXMLSeqParser;

// Appends one THqcMachine per Machine element, each named `fileName`.
// Malformed values throw EConvertError or ERangeError naming the element and
// its line; a document of another kind throws EReadError. The stems and
// calibrations read before an error stay; a stem is stored only whole.
void ReadHqc(THqcData& data, TXMLSeqParser& parser, const std::string& fileName);
