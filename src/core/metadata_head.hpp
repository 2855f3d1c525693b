#pragma once
// A file's head packed for the page: only the bytes its metadata reader uses,
// picked by the walker of the file's kind.
#include <cstddef>
#include <span>
#include <string>

namespace kivrana {

enum class HeadKind { jpeg, raw, cr3 };

// How much of a file of this kind the page reads as its head.
size_t head_limit(HeadKind kind);

// One file of a packed answer, little-endian: the head's length, the number
// of ranges, then each range's offset, length and bytes.
void append_packed_head(std::string& out, HeadKind kind, std::span<const unsigned char> head);

// A file that could not be read: a head length of 0xFFFFFFFF and nothing more.
void append_unreadable_head(std::string& out);

}  // namespace kivrana
