// Reading a Windows shortcut (.lnk), as the installer writes one.
#include "shortcut.h"

#include <cstdint>

namespace {

constexpr size_t header_size = 0x4c;
constexpr size_t flags_at = 0x14;
constexpr uint32_t has_id_list = 0x01, has_link_info = 0x02, has_name = 0x04, has_relative_path = 0x08,
                   has_working_folder = 0x10, is_unicode = 0x80;

}  // namespace

std::string shortcut_working_folder(const std::string& bytes)
{
    // Each field's end is checked before it is read: a short or damaged
    // file gives no folder rather than bytes from past its end.
    auto fits = [&](size_t at, size_t size) { return at <= bytes.size() && size <= bytes.size() - at; };
    auto u16 = [&](size_t at) { return uint16_t(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8); };
    auto u32 = [&](size_t at) { return uint32_t(u16(at)) | uint32_t(u16(at + 2)) << 16; };
    if (!fits(0, header_size) || u32(0) != header_size)
        return {};
    const uint32_t flags = u32(flags_at);
    size_t at = header_size;
    if (flags & has_id_list) {
        if (!fits(at, 2))
            return {};
        at += 2 + u16(at);
    }
    if (flags & has_link_info) {
        if (!fits(at, 4))
            return {};
        at += u32(at);
    }
    const size_t char_size = flags & is_unicode ? 2 : 1;
    // The strings that may come first: the name, then the relative path.
    for (const uint32_t before : {has_name, has_relative_path}) {
        if (flags & before) {
            if (!fits(at, 2))
                return {};
            at += 2 + u16(at) * char_size;
        }
    }
    if (!(flags & has_working_folder) || !fits(at, 2))
        return {};
    const size_t length = u16(at);
    if (!fits(at + 2, length * char_size))
        return {};
    std::string folder;
    for (size_t i = 0; i < length; ++i)
        folder += bytes[at + 2 + i * char_size];  // the folders here are ASCII
    // Some writers count the terminating null too.
    while (!folder.empty() && folder.back() == '\0')
        folder.pop_back();
    return folder;
}
