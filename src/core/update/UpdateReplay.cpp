/*
 * Replays an update as if the device acknowledged every command, producing the command list and,
 * when it would stop, the block and reason. It first records the erases, then repeatedly sends the
 * next block. SALDON page ends go out as bare commands, and ORIBEL skips its 0xC000 region until
 * the end record sends the bootstrap. Replay keeps the next block index, bank byte and two phase
 * flags; run() decides what each step does, and sendFromNextBlock() interprets the record types.
 */
#include "update/UpdateReplay.h"

#include "image/HexText.h"
#include "protocol/Frame.h"
#include "update/EraseMap.h"

namespace tarnel {

namespace {

// Block layout: 0 address high | 1 address low | 2 record type | 3.. data.
constexpr std::size_t kTypeAt = 2;
constexpr std::size_t kSegmentAt = 3;
constexpr int kHeadBytes = 3;
// Command 0x12 is the block plus six bytes, and LEN is one byte.
constexpr int kMaxBlockLength = frame::kMaxLength - 6;

constexpr std::uint8_t kRecordData = 0x00;
constexpr std::uint8_t kRecordEnd = 0x01;
constexpr std::uint8_t kRecordSegment = 0x02;

constexpr std::uint8_t kBankLowWindow = 0x11;
constexpr std::uint8_t kBankOne = 0x01;
constexpr std::uint16_t kWindowStart = 0x4000;

// One run of the programming step, acknowledged throughout.
class Replay {
public:
    // Keeps a reference to the image, which must outlive the Replay and the returned commands,
    // since Write data spans point into it.
    explicit Replay(const FirmwareImage& image) : m_image(image) {}

    UpdateReplay run() {
        // Erases carry no image block, so block stays -1 and data stays empty.
        for (std::uint32_t linear : kEraseBlocks) {
            const EraseTarget target = eraseTarget(linear);
            m_out.commands.push_back(
                {UpdateCommand::Kind::Erase, target.bank, target.address, -1, {}});
        }
        const bool saldon = m_image.family == Family::Saldon;
        // Every step either sends something or moves the index. A step count above four times the
        // table's capacity can only mean the walk is going round a loop.
        const std::int32_t limit = 4 * FirmwareImage::kMaxBlocks;  // each step moves on
        for (std::int32_t steps = 0; steps < limit; ++steps) {
            if (saldon) {
                // A page end counts as a step of its own and advances past its marked block
                // without sending it as data.
                if (!m_bootstrapPhase && isPageEnd(m_nextBlock)) {
                    pageEnd();
                    continue;
                }
                // For SALDON, nothing follows the bootstrap except the checksum request, so the
                // walk ends here without a stop.
                if (m_bootstrapPhase) m_mainImageDone = true;
                if (m_mainImageDone) return m_out;
            } else {
                if (m_mainImageDone) {
                    // After the bootstrap, ORIBEL sends blocks up to oribelBlockF600 - 2. For
                    // example, with oribelBlockC000 = 100 and oribelBlockF600 = 140, it sends
                    // blocks 100 through 138.
                    if (m_nextBlock >= m_image.oribelBlockF600 - 1) return m_out;
                } else if (m_nextBlock >= m_image.oribelBlockC000 &&
                           m_nextBlock < m_image.oribelBlockAfterC000) {
                    // Before the bootstrap, the held-back region is skipped in one jump. For
                    // example, with oribelBlockC000 = 100 and oribelBlockAfterC000 = 150, block
                    // 100 becomes block 150.
                    m_nextBlock = m_image.oribelBlockAfterC000;
                }
            }
            // A false result always comes after stop() has set stopBlock and stopReason.
            if (!sendFromNextBlock()) return m_out;
        }
        stop(m_nextBlock, "the update would keep coming back to");
        return m_out;
    }

private:
    // Checks the kMaxBlocks cap and both parallel tables, so imageBlocks[k] and blockLength[k] can
    // both be indexed afterwards.
    [[nodiscard]] bool inRange(std::int32_t block) const {
        return block >= 0 && block < FirmwareImage::kMaxBlocks &&
               static_cast<std::size_t>(block) < m_image.imageBlocks.size() &&
               static_cast<std::size_t>(block) < m_image.blockLength.size();
    }
    [[nodiscard]] bool isPageEnd(std::int32_t block) const {
        return block >= 0 && static_cast<std::size_t>(block) < m_image.blockIsPageEnd.size() &&
               m_image.blockIsPageEnd[static_cast<std::size_t>(block)];
    }
    // The address is bytes 0 and 1, high byte first, so 0x41 0x20 gives 0x4120. An out-of-range or
    // too-short block yields 0.
    [[nodiscard]] std::uint16_t blockAddress(std::int32_t block) const {
        if (!inRange(block)) return 0;
        const auto k = static_cast<std::size_t>(block);
        if (m_image.blockLength[k] < 2) return 0;
        return static_cast<std::uint16_t>(m_image.imageBlocks[k][0] << 8 |
                                          m_image.imageBlocks[k][1]);
    }

    void pageEnd() {
        m_out.commands.push_back({UpdateCommand::Kind::PageEnd, 0, 0, -1, {}});
        ++m_nextBlock;
    }

    void stop(std::int32_t block, std::string reason) {
        m_out.stopBlock = block;
        m_out.stopReason = std::move(reason);
    }

    // Sends block nextBlock by its record type; false when the update ends here.
    bool sendFromNextBlock() {
        // Set once a segment block has been consumed. A page end found right after it is then sent
        // in this same call.
        bool afterSegment = false;
        for (;;) {
            if (!inRange(m_nextBlock)) {
                stop(m_nextBlock, "lies past the end of the block table");
                return false;
            }
            if (afterSegment && m_image.family == Family::Saldon && !m_bootstrapPhase &&
                isPageEnd(m_nextBlock)) {
                pageEnd();
                return true;
            }
            const auto k = static_cast<std::size_t>(m_nextBlock);
            const int length = m_image.blockLength[k];
            const auto& block = m_image.imageBlocks[k];
            // Fewer than three bytes means there is no record type. More than kMaxBlockLength
            // would not fit the one-byte LEN of a 0x12 frame.
            if (length < kHeadBytes) {
                stop(m_nextBlock, "is empty");
                return false;
            }
            if (length > kMaxBlockLength) {
                stop(m_nextBlock, "is too long for one programming command");
                return false;
            }
            switch (block[kTypeAt]) {
                case kRecordData: {
                    // Bank 0x11 only covers addresses below 0x4000. The first data block at 0x4000
                    // or above switches to bank 0x01, and the bank stays there.
                    if (m_image.family == Family::Oribel && m_bank == kBankLowWindow &&
                        blockAddress(m_nextBlock) >= kWindowStart)
                        m_bank = kBankOne;
                    // The bank comes from the last segment block, and the data excludes the three
                    // head bytes.
                    m_out.commands.push_back(
                        {UpdateCommand::Kind::Write, m_bank, blockAddress(m_nextBlock), m_nextBlock,
                         std::span(block.data() + kHeadBytes,
                                   static_cast<std::size_t>(length - kHeadBytes))});
                    ++m_nextBlock;
                    return true;
                }
                case kRecordSegment: {
                    if (length <= static_cast<int>(kSegmentAt)) {
                        stop(m_nextBlock, "holds no segment");
                        return false;
                    }
                    // The index is advanced before the switch, so segment 0x10 chooses its bank
                    // from the address of the block that follows. An unlisted segment value leaves
                    // the bank as it was.
                    const std::uint8_t segment = block[kSegmentAt];
                    ++m_nextBlock;
                    switch (segment) {
                        case 0x00:
                            m_bank = 0x00;
                            break;
                        case 0x10:
                            m_bank = blockAddress(m_nextBlock) < kWindowStart ? kBankLowWindow
                                                                              : kBankOne;
                            break;
                        case 0x20:
                            m_bank = 0x02;
                            break;
                        case 0x30:
                            m_bank = 0x03;
                            break;
                        default:
                            break;
                    }
                    afterSegment = true;
                    // The following block is handled in the same call, so a segment block never
                    // uses up a step of run().
                    continue;
                }
                case kRecordEnd:
                    // The bootstrap's time-out steps back one block and goes on from there.
                    m_out.commands.push_back({UpdateCommand::Kind::Bootstrap, 0, 0, -1, {}});
                    // Rewinds to the start of the held-back region with bank 0. Both flags are set
                    // so that run() takes its post-bootstrap path.
                    m_nextBlock = m_image.oribelBlockC000;
                    m_bank = 0;
                    m_bootstrapPhase = true;
                    m_mainImageDone = true;
                    return true;
                default:
                    // The reason names the unexpected type byte in hex.
                    stop(m_nextBlock, "has record type " + byteToHex(block[kTypeAt]));
                    return false;
            }
        }
    }

    const FirmwareImage& m_image;
    UpdateReplay m_out;
    std::int32_t m_nextBlock = 0;
    std::uint8_t m_bank = 0;
    bool m_mainImageDone = false;
    bool m_bootstrapPhase = false;
};

}  // namespace

// Any family other than ORIBEL or SALDON gets an empty replay: no commands and no stopBlock.
UpdateReplay replayUpdate(const FirmwareImage& image) {
    if (image.family != Family::Oribel && image.family != Family::Saldon) return {};
    return Replay(image).run();
}

}  // namespace tarnel
