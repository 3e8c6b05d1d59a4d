// Strict UTF-8 decoding, shared by everything that checks or cleans text
// from outside (the JSON readers, the inert filter, the table renderer).
#pragma once

#include <cstddef>
#include <string_view>

namespace utf8 {

// The length of the valid UTF-8 sequence at s[i] and its code point in cp:
// 1 for ASCII, 0 when the bytes there do not start one (overlong forms,
// surrogates, values past U+10FFFF and sequences cut short are invalid, as
// in every strict decoder). i must be inside s.
size_t DecodeAt(std::string_view s, size_t i, char32_t& cp);

// How many bytes at the end of s begin a UTF-8 sequence that is not complete
// yet (0 when s ends at a character boundary): what a writer that converts
// or filters text in pieces holds back until the rest arrives.
size_t IncompleteTail(std::string_view s);

}  // namespace utf8
