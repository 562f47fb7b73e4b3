#pragma once
// Reading a file whole: the one place every file the program reads passes.

#include <cstddef>
#include <cstdint>
#include <string>

// The file's bytes. `room` reserves that much capacity beyond them, so a
// later in-place edit of a large file needs no second buffer. Throws
// EReadError naming the file when it is a folder or cannot be opened or read,
// or when it holds more than `maxBytes` (refused before anything is read).
std::string ReadWholeFile(const std::string& path, size_t room = 0, size_t maxBytes = SIZE_MAX);

// Reserves `capacity` bytes in an empty `text`. A large buffer is offered
// transparent huge pages before it is first written: on a virtual machine
// faulting in a 100 MB file page by page costs more than parsing it.
void ReserveLargeText(std::string& text, size_t capacity);

// Offers huge pages to a large allocation not written yet (a hint: nothing
// but the speed changes when the system declines).
void AdviseHugePages(const void* data, size_t bytes);

// A size of at least `bytes` for a large allocation that lies in whole huge
// pages: the C library maps such a block on its own, 16 bytes past the
// mapping's start, and Linux starts a mapping of whole huge pages on a huge
// page's border. Any other size leaves up to two huge pages' worth at its
// ends to be faulted in 4 kB at a time. Below 32 MB, `bytes`.
size_t HugePageAllocationBytes(size_t bytes);
