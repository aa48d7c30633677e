/*
 * Writes MATLAB MAT-files as a stream of elements: WriteHeader comes first, then each call appends
 * one array or mark. An element carries its byte count ahead of its data, so sizes and padding are
 * worked out beforehand, held against the 32-bit size field and never patched later. Small pieces
 * are gathered in MatBytes, while matrix values go to the stream separately. Results are 0,
 * kFileWriteError, or kArrayTooSmall when an element exceeds its size limit. Writev4_FloatArray
 * stands apart, writing the older matrix layout, which needs neither header nor padding.
 */
#include "datamodule/CMatlab.h"

#include "common/ErrorCodes.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <wx/filefn.h>

namespace {

// Data types and array classes of the format.
constexpr std::uint32_t MI_INT8 = 1;
constexpr std::uint32_t MI_UINT8 = 2;
constexpr std::uint32_t MI_UINT16 = 4;
constexpr std::uint32_t MI_INT32 = 5;
constexpr std::uint32_t MI_UINT32 = 6;
constexpr std::uint32_t MI_SINGLE = 7;
constexpr std::uint32_t MI_DOUBLE = 9;
constexpr std::uint32_t MI_MATRIX = 14;
constexpr std::uint32_t CLASS_STRUCT = 2;
constexpr std::uint32_t CLASS_CHAR = 4;
constexpr std::uint32_t CLASS_DOUBLE = 6;
constexpr std::uint32_t CLASS_SINGLE = 7;

// Filler after names and matrix values. Pad8 asks for at most 7 bytes, so the eight digits
// suffice; the byte counts in the tags leave the filler out.
constexpr char PAD_DIGITS[] = "01234567";

std::uint64_t Pad8(std::uint64_t bytes)
{
    // The outer remainder turns a full 8 into 0: 13 bytes need 3 more, 16 need none.
    return (8 - bytes % 8) % 8;
}

// Collects the small pieces of one element in little-endian order before a single write.
class MatBytes
{
public:
    void U32(std::uint32_t v)
    {
        // Shifting instead of copying memory puts the low byte first on any host.
        for (int i = 0; i < 4; ++i)
            m_bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    }
    void U16(std::uint16_t v)
    {
        m_bytes.push_back(static_cast<char>(v & 0xFF));
        m_bytes.push_back(static_cast<char>(v >> 8));
    }
    void F64(double v) { U64(std::bit_cast<std::uint64_t>(v)); }
    void U64(std::uint64_t v)
    {
        for (int i = 0; i < 8; ++i)
            m_bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    }
    void Raw(const std::string& s) { m_bytes += s; }
    void Raw(const char* p, size_t n) { m_bytes.append(p, n); }
    void Zeros(size_t n) { m_bytes.append(n, '\0'); }
    void Digits(size_t n) { m_bytes.append(PAD_DIGITS, n); }
    // A small element: type in the low and byte count in the high 16 bits, then 4 data bytes.
    void Small(std::uint32_t type, std::uint32_t count) { U32((count << 16) | type); }
    // The header of an array: array flags with the class, then the dimensions.
    void ArrayStart(std::uint32_t cls, std::uint32_t rows, std::uint32_t columns)
    {
        // Always 32 bytes: two tags of 8 bytes, each followed by 8 bytes of data. The fixed sizes
        // 48, 56 and 232 used further down count on this.
        U32(MI_UINT32);
        U32(8);
        U32(cls);
        U32(0);
        U32(MI_INT32);
        U32(8);
        U32(rows);
        U32(columns);
    }
    bool WriteTo(FILE* file) const
    {
        // With nothing collected, as when no padding is due, this succeeds without touching the
        // file.
        return m_bytes.empty() || std::fwrite(m_bytes.data(), 1, m_bytes.size(), file) == m_bytes.size();
    }
    void Clear() { m_bytes.clear(); }

private:
    std::string m_bytes;
};

std::string NameBytes(const wxString& name)
{
    // The length is in UTF-8 bytes, not characters, which is what the size fields need; one
    // accented letter may count as two.
    const wxScopedCharBuffer utf8 = name.utf8_str();
    return std::string(utf8.data(), utf8.length());
}

// Writes `count` values of `size` bytes in little-endian order straight from the buffer.
template <typename T> bool WriteValues(FILE* file, const T* data, std::uint64_t count)
{
    // Lets an empty matrix pass with a null data pointer.
    if (count == 0)
        return true;
    if constexpr (std::endian::native == std::endian::little) {
        return std::fwrite(data, sizeof(T), count, file) == count;
    } else {
        MatBytes b;
        for (std::uint64_t i = 0; i < count; ++i) {
            // Handles value types of 8 or 4 bytes; bit_cast refuses any other size at compile
            // time.
            if constexpr (sizeof(T) == 8)
                b.U64(std::bit_cast<std::uint64_t>(data[i]));
            else
                b.U32(std::bit_cast<std::uint32_t>(data[i]));
        }
        return b.WriteTo(file);
    }
}

std::uint64_t MatrixTagSize(std::uint64_t L, std::uint64_t rows, std::uint64_t columns, std::uint64_t size)
{
    // Each factor is below 2^32, so the product of the first two cannot wrap; a count beyond
    // what the format can describe is caught before the multiplication by the value size.
    const std::uint64_t count = rows * columns;
    // The largest result stands for "does not fit" and fails the callers' comparison with
    // UINT32_MAX. Up to 2^40 values of 8 bytes give 2^43, far from wrapping.
    if (count > (std::uint64_t(1) << 40))
        return UINT64_MAX;
    const std::uint64_t B = count * size;
    // The 48 bytes are the 32 of ArrayStart plus the tags of name and data; the element's own
    // 8-byte tag is not counted. A 1 x 9 float matrix named "a" gives 48 + 1 + 7 + 36 + 4 = 96.
    return 48 + L + Pad8(L) + B + Pad8(B);
}

// The element of a rows x columns matrix up to its data bytes; `values` then writes the
// rows x columns values, and the padding closes the element.
template <typename T, typename Values>
int WriteMatrix(FILE* file, const wxString& name, int rows, int columns, std::uint32_t type, std::uint32_t cls,
                bool have_values, Values values)
{
    // Negative sizes have to be refused before the casts below, which would turn them into huge
    // unsigned numbers.
    if (!file || rows < 0 || columns < 0)
        return kFileWriteError;
    const std::string nameBytes = NameBytes(name);
    const std::uint64_t L = nameBytes.size();
    const std::uint64_t P = Pad8(L);
    const std::uint64_t count = static_cast<std::uint64_t>(rows) * static_cast<std::uint64_t>(columns);
    const std::uint64_t total = MatrixTagSize(L, static_cast<std::uint64_t>(rows), static_cast<std::uint64_t>(columns),
                                              sizeof(T));
    // Checked before the first byte is written, so a matrix that is too large leaves the file as
    // it was.
    if (total > UINT32_MAX)
        return kArrayTooSmall;
    if (count > 0 && !have_values)
        return kFileWriteError;

    // B is part of `total`, so after the check above it fits the 32-bit count in the data tag.
    const std::uint64_t B = count * sizeof(T);
    const std::uint64_t Q = Pad8(B);
    MatBytes b;
    b.U32(MI_MATRIX);
    b.U32(static_cast<std::uint32_t>(total));
    b.ArrayStart(cls, static_cast<std::uint32_t>(rows), static_cast<std::uint32_t>(columns));
    b.U32(MI_INT8);
    b.U32(static_cast<std::uint32_t>(L));
    b.Raw(nameBytes);
    b.Digits(P);
    b.U32(type);
    b.U32(static_cast<std::uint32_t>(B));
    // The tags go out before `values` runs, so it must write exactly B bytes for the announced
    // sizes to hold. If it fails, the start of the element is already in the stream.
    if (!b.WriteTo(file) || !values())
        return kFileWriteError;
    b.Clear();
    b.Digits(Q);
    return b.WriteTo(file) ? 0 : kFileWriteError;
}

template <typename T>
int WriteMatrix(FILE* file, const wxString& name, int rows, int columns, const T* data, std::uint32_t type,
                std::uint32_t cls)
{
    // This runs before the called overload has checked the sizes, so negative ones are taken as 0
    // here and refused there.
    const std::uint64_t count = static_cast<std::uint64_t>(std::max(rows, 0)) * static_cast<std::uint64_t>(std::max(columns, 0));
    return WriteMatrix<T>(file, name, rows, columns, type, cls, data != nullptr,
                          [&] { return WriteValues(file, data, count); });
}

// The text as UTF-16 units (characters beyond the basic plane as surrogate pairs).
std::vector<std::uint16_t> Utf16Units(const wxString& text)
{
    std::vector<std::uint16_t> units;
    for (wxString::const_iterator it = text.begin(); it != text.end(); ++it) {
        const std::uint32_t c = static_cast<std::uint32_t>((*it).GetValue());
        // The offset has 20 bits, split into two halves of 10. U+1F600 leaves 0xF600, which gives
        // the units 0xD83D and 0xDE00.
        if (c > 0xFFFF && c <= 0x10FFFF) {
            const std::uint32_t v = c - 0x10000;
            units.push_back(static_cast<std::uint16_t>(0xD800 + (v >> 10)));
            units.push_back(static_cast<std::uint16_t>(0xDC00 + (v & 0x3FF)));
        } else {
            // Values past the Unicode range become the replacement character; units that are
            // already surrogates pass unchanged.
            units.push_back(static_cast<std::uint16_t>(c > 0xFFFF ? 0xFFFD : c));
        }
    }
    return units;
}

bool Flush(FILE* file)
{
    // fflush brings out failures of data still buffered, and ferror those of earlier writes to the
    // same stream.
    return std::fflush(file) == 0 && !std::ferror(file);
}

} // namespace

bool CMatlab::MatrixFits(unsigned long long name_bytes, unsigned long long rows, unsigned long long columns,
                         unsigned value_size)
{
    // MatrixTagSize relies on factors below 2^32, so larger arguments are turned away first. A
    // caller can thus ask in advance and get the same size answer as WriteMatrix.
    if (rows > UINT32_MAX || columns > UINT32_MAX || name_bytes > UINT32_MAX)
        return false;
    return MatrixTagSize(name_bytes, rows, columns, value_size) <= UINT32_MAX;
}

int CMatlab::WriteHeader(FILE* file, unsigned count)
{
    if (!file)
        return kFileWriteError;
    static const char text[] = "MatLab Mat-File : Platform PCWIN: Created by Plotrella:";
    MatBytes b;
    // The text without its terminator is filled with zeros to 124 bytes; the version and the
    // byte-order mark then complete the 128-byte header. The length 4 is given explicitly because
    // those bytes begin with a zero.
    b.Raw(text, sizeof(text) - 1);
    b.Zeros(124 - (sizeof(text) - 1));
    b.Raw("\x00\x01IM", 4);

    // The variable "n": a 1 x 1 double-class array whose real part is stored in the smallest
    // unsigned type that holds the count.
    b.U32(MI_MATRIX);
    // 32 bytes of ArrayStart plus two small elements of 8 bytes, one for the name and one for the
    // value. The size is the same for all three value types, since each branch fills 4 data bytes:
    // 300 is stored as 2C 01 and two zeros.
    b.U32(48);
    b.ArrayStart(CLASS_DOUBLE, 1, 1);
    b.Small(MI_INT8, 1);
    b.Raw("n\0\0\0", 4);
    if (count <= 0xFF) {
        b.Small(MI_UINT8, 1);
        b.Raw(std::string(1, static_cast<char>(count)));
        b.Zeros(3);
    } else if (count <= 0xFFFF) {
        b.Small(MI_UINT16, 2);
        b.U16(static_cast<std::uint16_t>(count));
        b.Zeros(2);
    } else {
        b.Small(MI_UINT32, 4);
        b.U32(count);
    }
    return b.WriteTo(file) && Flush(file) ? 0 : kFileWriteError;
}

int CMatlab::WriteDoubleArray(FILE* file, const wxString& name, int rows, int columns, const double* data)
{
    // Unlike the float versions this does not flush, so 0 means that the stream took the bytes,
    // not that they have left its buffer.
    return WriteMatrix(file, name, rows, columns, data, MI_DOUBLE, CLASS_DOUBLE);
}

int CMatlab::WriteFloatArray(FILE* file, const wxString& name, int rows, int columns, const float* data)
{
    const int code = WriteMatrix(file, name, rows, columns, data, MI_SINGLE, CLASS_SINGLE);
    if (code != 0)
        return code;
    return Flush(file) ? 0 : kFileWriteError;
}

int CMatlab::WriteFloatArray(FILE* file, const wxString& name, int rows, int columns, const FloatColumnSource& fill)
{
    // Columns pass through a small buffer, so a long export never holds its matrix twice.
    constexpr long CHUNK = 65536;
    // Runs inside WriteMatrix between the tags and the padding. Going column by column gives the
    // column-major order of the format.
    const auto values = [&] {
        std::vector<float> buffer(static_cast<size_t>(std::min<long>(CHUNK, std::max(rows, 0))));
        for (int column = 0; column < columns; ++column) {
            // 150000 rows are written as chunks of 65536, 65536 and 18928 values.
            for (long first = 0; first < rows; first += CHUNK) {
                const long n = std::min<long>(CHUNK, rows - first);
                // `fill` has to supply all n values, because the buffer still holds those of the
                // previous chunk.
                fill(column, first, n, buffer.data());
                if (!WriteValues(file, buffer.data(), static_cast<std::uint64_t>(n)))
                    return false;
            }
        }
        return true;
    };
    // An empty `fill` is an error only when there are values to write.
    const int code = WriteMatrix<float>(file, name, rows, columns, MI_SINGLE, CLASS_SINGLE, static_cast<bool>(fill), values);
    if (code != 0)
        return code;
    return Flush(file) ? 0 : kFileWriteError;
}

int CMatlab::WriteMark(FILE* file, const wxString& text, double time, int number)
{
    if (!file)
        return kFileWriteError;
    // Negative numbers share the name m000 with mark 0.
    if (number < 0)
        number = 0;
    const std::vector<std::uint16_t> units = Utf16Units(text);
    const std::uint64_t n = units.size();
    const std::uint64_t valueBytes = 2 * n;
    const std::uint64_t P = Pad8(valueBytes);

    // Names of marks below 1000 fit a small element; longer names take a normal element.
    const std::string name = number < 1000 ? std::string(wxString::Format(wxT("m%03d"), number).ToAscii())
                                           : std::string(wxString::Format(wxT("m%d"), number).ToAscii());
    // 7 gives "m007", which fits the 4 data bytes of a small element. 1000 gives "m1000", which
    // takes a tag of 8, 5 name bytes and 3 of padding, 16 in all.
    const bool smallName = name.size() <= 4;
    const std::uint64_t nameElement = smallName ? 8 : 8 + name.size() + Pad8(name.size());
    // The 232 fixed bytes are 32 for ArrayStart, 8 for the field name length, 72 for the field
    // names, 64 for "time" and 56 for "value" without its text. A change to any of these parts
    // must be carried into this number.
    const std::uint64_t total = 232 + nameElement + valueBytes + P;
    if (total > UINT32_MAX)
        return kArrayTooSmall;

    MatBytes b;
    b.U32(MI_MATRIX);
    b.U32(static_cast<std::uint32_t>(total));
    b.ArrayStart(CLASS_STRUCT, 1, 1);
    if (smallName) {
        b.Small(MI_INT8, static_cast<std::uint32_t>(name.size()));
        b.Raw(name);
        // A small element always occupies 4 data bytes, however short the name.
        b.Zeros(4 - name.size());
    } else {
        b.U32(MI_INT8);
        b.U32(static_cast<std::uint32_t>(name.size()));
        b.Raw(name);
        b.Zeros(Pad8(name.size()));
    }
    // Field names: each 32 bytes long, zero-padded.
    b.Small(MI_INT32, 4);
    b.U32(32);
    b.U32(MI_INT8);
    // Two field names of 32 bytes each; the field values below must follow in the same order.
    b.U32(64);
    b.Raw("time", 4);
    b.Zeros(28);
    b.Raw("value", 5);
    b.Zeros(27);
    // Field "time": a 1 x 1 double without a name.
    b.U32(MI_MATRIX);
    // 32 bytes of ArrayStart, 8 for the empty name, and 16 for the tag and the double.
    b.U32(56);
    b.ArrayStart(CLASS_DOUBLE, 1, 1);
    b.U32(MI_INT8);
    b.U32(0);
    b.U32(MI_DOUBLE);
    b.U32(8);
    b.F64(time);
    // Field "value": a 1 x n char array in UTF-16 units.
    b.U32(MI_MATRIX);
    // The text "ab" has 4 value bytes and 4 of padding, which makes 56.
    b.U32(static_cast<std::uint32_t>(48 + valueBytes + P));
    // The column count is in UTF-16 units, so a surrogate pair takes two columns.
    b.ArrayStart(CLASS_CHAR, 1, static_cast<std::uint32_t>(n));
    b.U32(MI_INT8);
    b.U32(0);
    b.U32(MI_UINT16);
    b.U32(static_cast<std::uint32_t>(valueBytes));
    for (std::uint16_t u : units)
        b.U16(u);
    b.Zeros(P);
    return b.WriteTo(file) && Flush(file) ? 0 : kFileWriteError;
}

int CMatlab::Writev4_FloatArray(FILE* file, const wxString& name, int rows, int columns, const float* data)
{
    if (!file || rows < 0 || columns < 0)
        return kFileWriteError;
    const std::string nameBytes = NameBytes(name);
    const std::uint64_t count = static_cast<std::uint64_t>(rows) * static_cast<std::uint64_t>(columns);
    if (count > 0 && !data)
        return kFileWriteError;
    // The stored name length includes the terminating zero, hence the extra 1 here and in the
    // field below.
    if (nameBytes.size() + 1 > INT32_MAX)
        return kArrayTooSmall;
    MatBytes b;
    b.U32(10); // little-endian IEEE, single precision, full matrix
    b.U32(static_cast<std::uint32_t>(rows));
    b.U32(static_cast<std::uint32_t>(columns));
    // Zero says that no imaginary part follows.
    b.U32(0);
    b.U32(static_cast<std::uint32_t>(nameBytes.size() + 1));
    b.Raw(nameBytes);
    b.Zeros(1);
    // The values follow the name directly, and the stream is not flushed here.
    return b.WriteTo(file) && WriteValues(file, data, count) ? 0 : kFileWriteError;
}

int CMatlab::WriteTestArray()
{
    return WriteTestArray(wxT("test.mat"));
}

int CMatlab::WriteTestArray(const wxString& path)
{
    FILE* file = wxFopen(path, wxT("wb"));
    if (!file)
        return kFileWriteError;
    const float values[10] = {1.2f, 3.4f, 5.6f, 7.8f, 9.0f, 1.2f, 3.4f, 5.6f, 7.8f, 9.0f};
    int code = WriteHeader(file, 1);
    if (code == 0)
        code = WriteFloatArray(file, wxT("a"), 1, 9, values);
    // Each array is written only while no error has occurred. All three read the same values from
    // the start, column by column, so the first column of "b" is 1.2 and 3.4.
    if (code == 0)
        code = WriteFloatArray(file, wxT("b"), 2, 5, values);
    if (code == 0)
        code = WriteFloatArray(file, wxT("c"), 3, 2, values);
    // fclose stands first in the condition so that the file is closed after an error too; its own
    // failure counts only when no earlier code would be overwritten.
    if (std::fclose(file) != 0 && code == 0)
        code = kFileWriteError;
    return code;
}
