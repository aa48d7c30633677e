#include "common/StreamRead.h"

#include <memory>

namespace streamread {

void ReadPieces(wxInputStream& in, const std::function<bool(const char* data, std::size_t size)>& take)
{
    constexpr std::size_t PIECE = 1 << 16;
    std::unique_ptr<char[]> buffer(new char[PIECE]);
    while (in.IsOk()) {
        in.Read(buffer.get(), PIECE);
        const std::size_t got = in.LastRead();
        if (got == 0 || !take(buffer.get(), got))
            break;
    }
}

bool ReadAll(wxInputStream& in, std::string& bytes, std::size_t limit)
{
    bytes.clear();
    bool within = true;
    ReadPieces(in, [&](const char* data, std::size_t size) {
        const std::size_t room = limit - bytes.size();
        if (size > room) {
            bytes.append(data, room);
            within = false;
            return false;
        }
        bytes.append(data, size);
        return true;
    });
    return within;
}

} // namespace streamread
