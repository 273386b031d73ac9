#include "image/SaldonAnalysis.h"

#include "image/BlockImageWriter.h"
#include "image/LoadProgressReporter.h"

namespace tarnel {

namespace {

constexpr std::int32_t kFirstImageAddress = 0x4000;
constexpr std::int32_t kFirstPageEnd = 0x407F;
constexpr std::int32_t kPageBytes = 128;
constexpr std::int32_t kBank0TopRegion = 0xF600;  // kept out of the image in the first bank

// The state of one pass over the records; each member is the variable of the same name.
class SaldonPass {
public:
    SaldonPass(HexRecordDecoder& decoder, FirmwareImage& image)
        : m_decoder(decoder), m_image(image), m_writer(image) {}

    [[nodiscard]] LoadStep run(const LoadProgress& progress);

private:
    [[nodiscard]] LoadStep nonDataRecord(const DecodedRecord& record, int index);
    [[nodiscard]] LoadStep dataRecord(const DecodedRecord& record, int index);
    // Ends the current page: after its data block, or with a blank-page block when it got none.
    [[nodiscard]] LoadStep closePage(bool hadData, int index);
    // The open block ends early; the next record opens one of its own at the next index.
    void closeOpenBlock();

    HexRecordDecoder& m_decoder;
    FirmwareImage& m_image;
    BlockImageWriter m_writer;

    std::int32_t m_block = 0;
    bool m_opening = true;
    bool m_tail = false;
    bool m_pageHasData = false;
    std::int32_t m_pageEnd = 0;
    int m_saldonBank = 0;
    // Index m_block holds a data block of the current page that later records may extend,
    // at m_nextAddress.
    bool m_blockOpen = false;
    std::int32_t m_nextAddress = 0;
    std::int32_t m_extraBlocks = 0;  // data blocks beyond one per page
};

LoadStep SaldonPass::run(const LoadProgress& progress) {
    const int count = m_decoder.recordCount();
    LoadProgressReporter reporter(progress, LoadPhase::Analysing, count);
    std::int32_t sum = 0;
    for (int i = 0; i < count; ++i) {
        const DecodedRecord* record = nullptr;
        if (auto failure = m_decoder.decodeForAnalysis(i, record)) return failure;
        const bool isData = record->type == 0x00;
        if (isData) sum += record->dataSum;  // blank records, low records and the top region too
        if (auto failure = isData ? dataRecord(*record, i) : nonDataRecord(*record, i)) {
            return failure;
        }
        reporter.advance(i + 1);
    }
    reporter.finish();
    // Blocks come in pairs (data, page end): half the index, halves to even, plus the extra
    // data blocks of pages whose data is not one contiguous run.
    const std::int32_t paired = m_block - m_extraBlocks;
    std::int32_t pairs = paired / 2;
    if (paired % 2 != 0 && pairs % 2 != 0) ++pairs;
    m_image.imageBlockCount = pairs + m_extraBlocks;
    m_image.imageChecksum = sum;
    return std::nullopt;
}

LoadStep SaldonPass::closePage(bool hadData, int index) {
    if (hadData) {
        ++m_block;  // past the page's data block
    } else {
        if (auto failure =
                m_writer.writeBlankPage(m_block, static_cast<std::uint16_t>(m_pageEnd), index)) {
            return failure;
        }
        ++m_block;
    }
    if (auto failure = m_writer.setPageEnd(m_block, true, index)) return failure;
    ++m_block;
    m_opening = true;
    m_blockOpen = false;
    return std::nullopt;
}

void SaldonPass::closeOpenBlock() {
    ++m_block;
    ++m_extraBlocks;
    m_opening = true;
    m_blockOpen = false;
}

LoadStep SaldonPass::nonDataRecord(const DecodedRecord& record, int index) {
    const bool hadData = m_pageHasData;
    m_pageHasData = false;
    if (record.type == 0x02) {
        switch (record.firstDataByte) {
            case 0x10:
                m_saldonBank = 1;
                break;
            case 0x20:
                m_saldonBank = 2;
                break;
            case 0x30:
                m_saldonBank = 3;
                break;
            default:
                break;
        }
    }
    if (!m_tail) {
        // A page with data is closed after its data block, never overwritten by a blank page.
        if (auto failure = closePage(hadData, index)) return failure;
    } else if (m_blockOpen) {
        closeOpenBlock();  // an address record never extends a data block
    }
    if (auto failure =
            m_writer.appendRecord(m_block, m_opening, record, m_decoder.dataOf(record), index)) {
        return failure;
    }
    if (auto failure = m_writer.setPageEnd(m_block, false, index)) return failure;
    m_tail = false;
    m_opening = true;
    m_blockOpen = false;
    ++m_block;
    return std::nullopt;
}

LoadStep SaldonPass::dataRecord(const DecodedRecord& record, int index) {
    const std::int32_t address = record.address;
    if (address < kFirstImageAddress) return std::nullopt;

    if (address == kFirstImageAddress) {
        // A bank's first page restarts the page tracking; data of another page still open
        // is closed first so that it gets its page end and is not overwritten.
        if (!m_tail && m_pageHasData && m_pageEnd != kFirstPageEnd) {
            if (auto failure = closePage(true, index)) return failure;
            m_pageHasData = false;
        }
        m_opening = true;
        m_pageEnd = kFirstPageEnd;
    } else if (address > m_pageEnd) {
        if (!m_tail) {
            if (auto failure = closePage(m_pageHasData, index)) return failure;
            m_pageHasData = false;
        }
        m_pageEnd = (address / kPageBytes + 1) * kPageBytes - 1;
    }

    if (record.blank) return std::nullopt;
    if (m_saldonBank == 0 && address >= kBank0TopRegion) {
        m_tail = true;
        m_pageHasData = true;
        return std::nullopt;
    }
    if (m_blockOpen && (m_opening || address != m_nextAddress)) closeOpenBlock();
    const auto data = m_decoder.dataOf(record);
    if (auto failure = m_writer.appendRecord(m_block, m_opening, record, data, index)) {
        return failure;
    }
    m_nextAddress = (m_opening ? address : m_nextAddress) + record.dataLength;
    m_opening = false;
    if (auto failure = m_writer.setPageEnd(m_block, false, index)) return failure;
    m_pageHasData = true;
    m_blockOpen = true;
    return std::nullopt;
}

}  // namespace

LoadStep analyseSaldonImage(HexRecordDecoder& decoder, FirmwareImage& image,
                            const LoadProgress& progress) {
    image.imageBlockCount = 0;
    image.imageByteCount = 0;
    image.oribelBlockC000 = 0;
    image.oribelBlockAfterC000 = 0;
    image.oribelBlockF600 = 0;
    SaldonPass pass(decoder, image);
    return pass.run(progress);
}

std::int32_t finishSaldonChecksum(std::int32_t dataSum) {
    return dataSum % 65536;
}

}  // namespace tarnel
