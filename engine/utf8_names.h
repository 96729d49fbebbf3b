// Lossless conversion between names as bytes on a POSIX disk and the UTF-16
// text the engine works on. Bytes that are not valid UTF-8 (Shift_JIS names
// from old Japanese machines, say) become lone surrogates U+DC80..U+DCFF, one
// per byte, and encoding turns them back into exactly those bytes.
#pragma once

#include <string>
#include <string_view>

namespace hankaku {

// Appends the UTF-16 form of `bytes` to `out`.
void DecodeName(std::string_view bytes, std::u16string& out);

// Appends the bytes of `text` to `out`: the inverse of DecodeName. Units
// that decoding never yields (unpaired surrogates outside U+DC80..U+DCFF)
// are written as their three-byte forms.
void EncodeName(std::u16string_view text, std::string& out);

// The number of bytes EncodeName writes for `text`.
size_t EncodedNameLength(std::u16string_view text);

}  // namespace hankaku
