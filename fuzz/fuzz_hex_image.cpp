// Arbitrary text as a firmware file: the loader's analysis (split, identification, the family's
// analysis, checksum and identity), both analyses on the same records whatever the family code
// says, and the strict load that every file to program goes through.
//
// Properties: a load either identifies the image, with consistent block tables, or reports
// why it did not and leaves the previous image exactly as it was; the same text always loads
// the same way; the strict load accepts only what the analysis identifies, as the same image,
// with every block fitting its frame. And the real updater, every command acknowledged, sends
// exactly the commands (and gives up exactly where) the replay says that the strict load's
// delivery check judges files by.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Fakes.h"
#include "FuzzInput.h"
#include "ToolState.h"
#include "image/HexLoader.h"
#include "image/HexRecordDecoder.h"
#include "image/HexRecordSplitter.h"
#include "image/OribelAnalysis.h"
#include "image/SaldonAnalysis.h"
#include "protocol/Frame.h"
#include "protocol/ReceivePath.h"
#include "protocol/SerialLink.h"
#include "update/FirmwareLoad.h"
#include "update/UpdateReplay.h"
#include "update/Updater.h"

namespace {

using namespace tarnel;

// Block tables as every analysis leaves them, whatever it made of the records.
void checkBlocks(const FirmwareImage& image) {
    // Each table must be exactly kMaxBlocks long before the loops below index it, since they walk
    // indexes up to kMaxBlocks - 1 and up to lastBlockWritten.
    FUZZ_CHECK(image.imageBlocks.size() == FirmwareImage::kMaxBlocks &&
                   image.blockLength.size() == FirmwareImage::kMaxBlocks &&
                   image.blockIsPageEnd.size() == FirmwareImage::kMaxBlocks,
               "the block tables have one entry per block index");
    // A value of -1 means no block was written. The loop past it then covers every index and the
    // loop over written blocks covers none.
    FUZZ_CHECK(image.lastBlockWritten >= -1 && image.lastBlockWritten < FirmwareImage::kMaxBlocks,
               "the last block written is a block index");
    // The count cannot pass the number of written indexes. For example, with lastBlockWritten = 4
    // the count is at most 5.
    FUZZ_CHECK(image.imageBlockCount >= 0 && image.imageBlockCount <= image.lastBlockWritten + 1,
               "imageBlockCount stays within the blocks written");
    // Every index after the last written one must be untouched: length 0 and no page-end flag.
    for (int k = image.lastBlockWritten + 1; k < FirmwareImage::kMaxBlocks; ++k) {
        const auto i = static_cast<std::size_t>(k);
        FUZZ_CHECK(image.blockLength[i] == 0 && !image.blockIsPageEnd[i],
                   "nothing is written past the last block written");
    }
    // A written block has length 0 or 3..255, and its bytes from that length up to kBlockBytes
    // stay zero. For example, a block of length 7 must hold zeros from byte 7 on.
    for (int k = 0; k <= image.lastBlockWritten; ++k) {
        const auto i = static_cast<std::size_t>(k);
        const int length = image.blockLength[i];
        FUZZ_CHECK(length <= 255, "no block is over 255 bytes");
        FUZZ_CHECK(length == 0 || length >= 3, "a written block holds its 3-byte head");
        FUZZ_CHECK(!(image.blockIsPageEnd[i] && length != 0), "a page-end block holds no bytes");
        for (std::size_t b = static_cast<std::size_t>(length); b < FirmwareImage::kBlockBytes; ++b)
            FUZZ_CHECK(image.imageBlocks[i][b] == 0, "a block holds nothing past its length");
    }
    // Each mark may be as high as lastBlockWritten + 2. With nothing written (-1), the only
    // accepted marks are 0 and 1.
    const std::int32_t marks[] = {image.oribelBlockC000, image.oribelBlockAfterC000,
                                  image.oribelBlockF600};
    for (const std::int32_t mark : marks)
        FUZZ_CHECK(mark >= 0 && mark <= image.lastBlockWritten + 2,
                   "the region marks are block indexes of the image");
}

// What an identified image carries besides its blocks.
void checkIdentified(const FirmwareImage& image) {
    // An identified image keeps the same block-table rules as any analysed one. After that come
    // the family, the checksum range and the identity slices.
    checkBlocks(image);
    FUZZ_CHECK(image.family == Family::Oribel || image.family == Family::Saldon,
               "an identified image is ORIBEL or SALDON");
    FUZZ_CHECK(image.imageChecksum >= 0 && image.imageChecksum <= 0xFFFF,
               "the image checksum is 16 bits");
    // Country is bytes 4..13, software 14..23, version 24..27, and the id code is byte 28, all
    // copied as they stand. checkBlocks has already made imageBlocks kMaxBlocks entries long.
    const auto& block0 = image.imageBlocks[0];
    FUZZ_CHECK(image.country == std::string(block0.begin() + 4, block0.begin() + 14) &&
                   image.software == std::string(block0.begin() + 14, block0.begin() + 24) &&
                   image.version == std::string(block0.begin() + 24, block0.begin() + 28) &&
                   image.imageIdCode == block0[28],
               "the identity is block 0's bytes 4..28");
    // For an ORIBEL image the marks are only range-checked by checkBlocks.
    if (image.family == Family::Saldon) {
        FUZZ_CHECK(image.oribelBlockC000 == 0 && image.oribelBlockAfterC000 == 0 &&
                       image.oribelBlockF600 == 0,
                   "a SALDON image has no ORIBEL region marks");
    }
}

// Builds a fixed, recognisable image whose tables are shorter than kMaxBlocks, so any write by a
// failed load shows up in sameImage. Each call builds the same values, so a fresh call is the
// reference to compare against.
FirmwareImage previousImage() {
    FirmwareImage image;
    image.family = Family::Saldon;
    image.imageBlocks.assign(2, FirmwareImage::Block{});
    image.imageBlocks[1][5] = 0x42;
    image.blockLength = {7, 9};
    image.imageBlockCount = 2;
    image.imageChecksum = 0x1234;
    image.country = "PREVIOUS  ";
    return image;
}

// Compares field by field the family, the three block tables, the counts, checksum, byte count,
// region marks, last block written and identity.
bool sameImage(const FirmwareImage& a, const FirmwareImage& b) {
    return a.family == b.family && a.imageBlocks == b.imageBlocks &&
           a.blockLength == b.blockLength && a.blockIsPageEnd == b.blockIsPageEnd &&
           a.imageBlockCount == b.imageBlockCount && a.imageChecksum == b.imageChecksum &&
           a.imageByteCount == b.imageByteCount && a.oribelBlockC000 == b.oribelBlockC000 &&
           a.oribelBlockAfterC000 == b.oribelBlockAfterC000 &&
           a.oribelBlockF600 == b.oribelBlockF600 && a.lastBlockWritten == b.lastBlockWritten &&
           a.imageIdCode == b.imageIdCode && a.country == b.country && a.software == b.software &&
           a.version == b.version;
}

// The commands the real updater sends for an image when the device acknowledges every one,
// up to the checksum request, and whether it gave up on the way.
struct UpdateRun {
    // Filled only after every frame has been pushed, so the data spans are taken from frames that
    // no longer move inside the vector.
    std::vector<UpdateCommand> commands;
    std::vector<testing::Bytes> frames;  // the frames the commands' data point into
    bool gaveUp = false;
};

// Wires a real Updater to a fake port and timers. It then plays a device that acknowledges every
// command, and decodes each frame written into the command form that replayUpdate produces.
UpdateRun runUpdate(const FirmwareImage& image) {
    testing::FakePort port;
    testing::FakeTimer poll;
    testing::FakeTimer guard;
    MainModel model;
    testing::FakeView view;
    model.setView(&view);
    ToolState state;
    state.image = image;
    state.imagePanelFamily = image.family;
    Updater* updater = nullptr;
    // The receive callback reaches the updater through a pointer. This is because Updater needs rx
    // at construction, and the pointer is set before any byte is received.
    ReceivePath rx([&](std::span<const std::uint8_t> f) { updater->advanceUpdate(f); });
    SerialLink link(port, poll, state, model);
    Updater real(link, rx, poll, guard, state, model);
    updater = &real;
    real.setEntryCode(EntryCode{0x5A, 0xA5, 0x3C, 0xC3});
    link.openPort9600();
    real.flashRequest();

    // A whole 6-byte reply. Its last byte 0x6D is the XOR of bytes 1..4: 08 ^ 06 ^ FA ^ 99.
    const testing::Bytes ack{0x27, 0x08, 0x06, 0xFA, 0x99, 0x6D};
    UpdateRun run;
    std::size_t seen = 0;
    // The cap of 4 * kMaxBlocks steps ends a run that would otherwise keep waiting. Each step
    // gathers the frames written since the previous step, and last keeps the command byte of the
    // newest one, or 0 if none.
    for (int step = 0; step < 4 * FirmwareImage::kMaxBlocks && real.running(); ++step) {
        std::uint8_t last = 0;
        for (; seen < port.calls.size(); ++seen) {
            const auto& call = port.calls[seen];
            if (call.kind != testing::FakePort::Call::Write) continue;
            run.frames.push_back(call.bytes);
            last = call.bytes[4];
        }
        // The comparison covers commands only up to the checksum request, so the run stops as soon
        // as that goes out.
        if (last == frame::kChecksum) break;
        // In the bootstrap phase the guard's expiry moves the update on. In every other phase an
        // acknowledgement does.
        if (real.phase() == UpdatePhase::Bootstrap) {
            real.guardExpired();  // the bootstrap's acknowledge is not waited for
        } else {
            rx.receive(ack);
        }
    }
    // A run stopped at the checksum request is still running, so it does not count as giving up.
    // Only a stopped update with a Failed outcome does.
    run.gaveUp = !real.running() && state.lastUpdateOutcome == UpdateOutcome::Failed;
    const auto command = [](UpdateCommand::Kind kind, std::uint8_t bank, std::uint16_t address,
                            std::span<const std::uint8_t> data) {
        UpdateCommand c;
        c.kind = kind;
        c.bank = bank;
        c.address = address;
        c.data = data;
        return c;
    };
    // Byte 4 is the command, byte 5 the bank, and bytes 6..7 a big-endian address. A program
    // frame's data runs from offset 8 to just before the check byte; a 20-byte frame, for example,
    // gives 11 bytes at 8..18. Other commands are dropped.
    for (const auto& f : run.frames) {
        const std::span<const std::uint8_t> bytes(f);
        const auto address = static_cast<std::uint16_t>(f.size() > 7 ? f[6] << 8 | f[7] : 0);
        const std::uint8_t bank = f.size() > 5 ? f[5] : 0;
        switch (f[4]) {
            case frame::kEraseBlock:
                run.commands.push_back(command(UpdateCommand::Kind::Erase, bank, address, {}));
                break;
            case frame::kProgramBlock:
                run.commands.push_back(command(UpdateCommand::Kind::Write, bank, address,
                                               bytes.subspan(8, f.size() - 9)));
                break;
            case frame::kPageEnd:
                run.commands.push_back(command(UpdateCommand::Kind::PageEnd, 0, 0, {}));
                break;
            case frame::kBootstrap:
                run.commands.push_back(command(UpdateCommand::Kind::Bootstrap, 0, 0, {}));
                break;
            default:
                break;
        }
    }
    return run;
}

void checkUpdateAgainstReplay(const FirmwareImage& image) {
    const UpdateReplay replay = replayUpdate(image);
    const UpdateRun run = runUpdate(image);
    // Setting TARNEL_FUZZ_TRACE prints both command lists as kind/bank/address/data size, and
    // where each run stopped.
    if (std::getenv("TARNEL_FUZZ_TRACE") != nullptr) {
        const auto show = [](const char* who, const std::vector<UpdateCommand>& commands) {
            std::fprintf(stderr, "%s:", who);
            for (const auto& c : commands)
                std::fprintf(stderr, " %d/%02X/%04X/%zu", static_cast<int>(c.kind), c.bank,
                             c.address, c.data.size());
            std::fprintf(stderr, "\n");
        };
        show("updater", run.commands);
        show("replay ", replay.commands);
        std::fprintf(stderr, "updater gave up: %d, replay stops at block %d (%s)\n", run.gaveUp,
                     replay.stopBlock.value_or(-1), replay.stopReason.c_str());
    }
    // The updater gives up exactly when the replay names a stop block.
    FUZZ_CHECK(run.gaveUp == replay.stopBlock.has_value(),
               "the updater gives up exactly where the replay says it does");
    FUZZ_CHECK(run.commands.size() == replay.commands.size(),
               "the updater sends as many commands as the replay");
    for (std::size_t i = 0; i < run.commands.size(); ++i) {
        const UpdateCommand& a = run.commands[i];
        const UpdateCommand& b = replay.commands[i];
        // PageEnd and Bootstrap commands are decoded with bank and address 0, so only their kind
        // is compared.
        const bool addressed =
            a.kind == UpdateCommand::Kind::Erase || a.kind == UpdateCommand::Kind::Write;
        FUZZ_CHECK(a.kind == b.kind && (!addressed || (a.bank == b.bank && a.address == b.address)),
                   "the updater sends the replay's command, bank and address");
        FUZZ_CHECK(std::equal(a.data.begin(), a.data.end(), b.data.begin(), b.data.end()),
                   "the updater writes the replay's data");
    }
}

void checkLoader(std::string_view text) {
    // Loading into a known non-default image lets a failed load be checked for leaving it intact.
    FirmwareImage image = previousImage();
    const HexLoadOutcome outcome = analyseHexImage(text, image);
    if (outcome.identified()) {
        checkIdentified(image);
    } else {
        FUZZ_CHECK(!outcome.message.empty(), "a load that does not identify an image says why");
        FUZZ_CHECK(sameImage(image, previousImage()),
                   "a load that does not identify an image leaves the previous one");
    }
    // A second load of the same text into a fresh copy must give the same status, message, record
    // index and image.
    FirmwareImage again = previousImage();
    const HexLoadOutcome second = analyseHexImage(text, again);
    FUZZ_CHECK(second.status == outcome.status && second.message == outcome.message &&
                   second.recordIndex == outcome.recordIndex && sameImage(image, again),
               "the same text loads the same way");
    // The updater is only run on images that the analysis identified.
    if (outcome.identified()) checkUpdateAgainstReplay(image);

    FirmwareImage strict = previousImage();
    const HexLoadOutcome checked = loadFirmwareImage(text, strict);
    if (!checked.identified()) {
        FUZZ_CHECK(!checked.message.empty(), "a refused file says why");
        FUZZ_CHECK(sameImage(strict, previousImage()), "a refused file leaves the previous image");
        return;
    }
    // Whatever the strict load accepts, the plain analysis must also identify, as an identical
    // image.
    FUZZ_CHECK(outcome.identified() && sameImage(strict, image),
               "the strict load accepts only what the analysis identifies, as the same image");
    FUZZ_CHECK(!replayUpdate(strict).stopBlock, "an accepted image is sent whole");
    // Each written block plus six frame bytes must stay within kMaxLength.
    for (int k = 0; k <= strict.lastBlockWritten; ++k)
        FUZZ_CHECK(strict.blockLength[static_cast<std::size_t>(k)] <= frame::kMaxLength - 6,
                   "every block of an accepted image fits command 0x12");
}

// Splits the text on its own and runs both family analyses on the same records, whatever family
// the file claims.
void checkAnalyses(std::string_view text) {
    std::vector<RecordText> records;
    // A truthy split result ends the check. Otherwise the record count must lie between 1 and
    // kMaxRecords.
    if (splitHexRecords(text, records, {})) return;
    FUZZ_CHECK(!records.empty() && records.size() <= static_cast<std::size_t>(kMaxRecords),
               "a split file has 1..50001 records");
    for (const bool saldon : {false, true}) {
        // Each family gets its own decoder and a default image, so the second analysis starts from
        // nothing left by the first.
        HexRecordDecoder decoder(text, records);
        FirmwareImage image;
        image.family = saldon ? Family::Saldon : Family::Oribel;
        const LoadStep failure = saldon ? analyseSaldonImage(decoder, image, {})
                                        : analyseOribelImage(decoder, image, {});
        // A truthy LoadStep is a failure: it must carry a message and a record index that is -1 or
        // a record of this file.
        if (failure) {
            FUZZ_CHECK(!failure->message.empty(), "a failed analysis says why");
            FUZZ_CHECK(failure->recordIndex >= -1 &&
                           failure->recordIndex < static_cast<int>(records.size()),
                       "a failed analysis names a record of the file or none");
        } else {
            checkBlocks(image);
        }
    }
}

}  // namespace

// Both checks see the same text: first the loads and the update comparison, then the family
// analyses.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = tarnel::fuzz::asText({data, size});
    checkLoader(text);
    checkAnalyses(text);
    return 0;
}
