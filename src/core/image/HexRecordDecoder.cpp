/*
 * Converts split record texts into DecodedRecord values lazily and keeps them. decode converts
 * every record up to the index asked for, in order, through decodeNext. decodeNext reads the four
 * head bytes, appends the data bytes to one shared buffer and sums them. decodeForAnalysis adds a
 * limit on data length on top of decode. Results are found by index into m_records and by offset
 * into m_data, so records decoded earlier stay reachable for later passes.
 */
#include "image/HexRecordDecoder.h"

#include <array>

namespace tarnel {

namespace {

constexpr std::int32_t kBlankSum = 4080;  // sixteen 0xFF bytes
constexpr std::int32_t kMaxDataSum = 32767;
constexpr std::int32_t kMaxDataLength = 32767;
constexpr std::int32_t kLastRecordLength = 10;
constexpr std::int32_t kMinRecordLength = 10;  // count, address, type and checksum

// Nibble value of each character, -1 for anything that is not a digit here.
constexpr std::array<std::int8_t, 256> kNibble = [] {
    std::array<std::int8_t, 256> t{};
    t.fill(-1);
    for (int c = '0'; c <= '9'; ++c) t[c] = static_cast<std::int8_t>(c - '0');
    for (int c = 'A'; c <= 'F'; ++c) t[c] = static_cast<std::int8_t>(c - 'A' + 10);
    return t;
}();

std::string describeCharacter(unsigned char c) {
    if (c >= 0x20 && c < 0x7F) return std::string("character '") + static_cast<char>(c) + "'";
    constexpr char kDigits[] = "0123456789ABCDEF";
    return std::string("character 0x") + kDigits[c >> 4] + kDigits[c & 0x0F];
}

}  // namespace

HexRecordDecoder::HexRecordDecoder(std::string_view text, const std::vector<RecordText>& records)
    : m_text(text), m_texts(records) {
    m_records.reserve(records.size());
    // Every record's data fits in half its characters, so the buffer never moves.
    m_data.reserve(text.size() / 2 + 1);
}

LoadStep HexRecordDecoder::decode(int index, const DecodedRecord*& out) {
    // Records are converted strictly in order, so asking for index 5 first also converts 0..4;
    // after a failure the earlier records stay stored, and the next call tries the failing record
    // again.
    while (static_cast<int>(m_records.size()) <= index) {
        if (auto failure = decodeNext()) return failure;
    }
    // The pointer stays valid because m_records was reserved for every record in the constructor,
    // so push_back never reallocates it.
    out = &m_records[static_cast<std::size_t>(index)];
    return std::nullopt;
}

LoadStep HexRecordDecoder::decodeForAnalysis(int index, const DecodedRecord*& out) {
    if (auto failure = decode(index, out)) return failure;
    // The limit applies to the length taken from the text, not to the count byte.
    if (out->dataLength > kMaxDataLength) {
        return LoadFailure::atRecord(index, "more than 32767 data bytes");
    }
    return std::nullopt;
}

LoadStep HexRecordDecoder::decodeNext() {
    const int index = static_cast<int>(m_records.size());
    const RecordText& where = m_texts[static_cast<std::size_t>(index)];
    const char* chars = m_text.data() + where.offset;
    const bool isLast = index == recordCount() - 1;

    // Rounds up to even: 11 characters become 12, and 10 stay 10.
    std::int32_t length = (where.length + 1) & ~1;
    if (isLast) {
        // The last record needs only 8 characters; its length is then forced to 10, giving 4 pairs
        // and no data, whatever its text holds.
        if (where.length < kLastRecordLength - 2) {
            return LoadFailure::atRecord(index, "the last record is shorter than 8 characters");
        }
        length = kLastRecordLength;
    } else if (length < kMinRecordLength) {
        return LoadFailure::atRecord(index, "too short to hold its count, address and type");
    }

    // Pairs 0 .. length/2 - 2 are converted; every converted character lies inside the text.
    const std::int32_t pairs = length / 2 - 1;
    std::array<std::uint8_t, 4> head{};
    DecodedRecord record;
    record.dataOffset = static_cast<std::int32_t>(m_data.size());
    // For example, a 42-character record gives 21 pairs less the checksum, so 20 pairs: 4 head
    // bytes and 16 data bytes.
    record.dataLength = pairs - 4;
    std::int64_t sum = 0;  // a record may be as long as the file
    for (std::int32_t n = 0; n < pairs; ++n) {
        const auto hi = static_cast<unsigned char>(chars[2 * n]);
        const auto lo = static_cast<unsigned char>(chars[2 * n + 1]);
        const int h = kNibble[hi];
        const int l = kNibble[lo];
        // A -1 nibble has its sign bit set, so one OR tests both characters at once.
        if ((h | l) < 0) {
            const bool highBad = h < 0;
            // For pair 0, the high character is column 2 and the low character column 3.
            const int column = 2 * n + (highBad ? 0 : 1) + 2;  // the colon is column 1
            return LoadFailure::atRecord(index, describeCharacter(highBad ? hi : lo) +
                                                    " at column " + std::to_string(column) +
                                                    " is not a hexadecimal digit");
        }
        const auto value = static_cast<std::uint8_t>((h << 4) | l);
        if (n < 4) {
            head[static_cast<std::size_t>(n)] = value;
        } else {
            m_data.push_back(value);
            sum += value;
        }
    }
    // The bytes just appended are cut off again, so the shared buffer holds data only for stored
    // records.
    if (sum > kMaxDataSum) {
        m_data.resize(static_cast<std::size_t>(record.dataOffset));
        return LoadFailure::atRecord(index, "its data bytes add up to more than 32767");
    }
    record.address = static_cast<std::uint16_t>(head[1] << 8 | head[2]);
    record.type = head[3];
    record.dataSum = static_cast<std::int32_t>(sum);
    // Blank is judged by the sum alone, so any mix of data bytes that adds up to 4080 counts as
    // blank.
    record.blank = sum == kBlankSum;
    record.firstDataByte =
        record.dataLength > 0 ? m_data[static_cast<std::size_t>(record.dataOffset)] : 0;
    m_records.push_back(record);
    return std::nullopt;
}

}  // namespace tarnel
