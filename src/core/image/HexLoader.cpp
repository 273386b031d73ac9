/*
 * Loads an Intel HEX file into a FirmwareImage in four steps: split, identify, analyse, finish.
 * The text is split into records and read through one HexRecordDecoder, which is scanned for the
 * family code at address 0x4000 and then handed to the ORIBEL or SALDON analysis. The analysis's
 * raw checksum is finished here, and the identity texts are copied from block 0. All of this work
 * goes into a fresh image, which replaces the caller's image only after every step has succeeded.
 */
#include "image/HexLoader.h"

#include <utility>
#include <vector>

#include "image/HexRecordDecoder.h"
#include "image/HexRecordSplitter.h"
#include "image/HexText.h"
#include "image/OribelAnalysis.h"
#include "image/SaldonAnalysis.h"

namespace tarnel {

namespace {

constexpr std::uint16_t kIdentificationAddress = 0x4000;
constexpr std::uint8_t kFamilyOribel = 1;
constexpr std::uint8_t kFamilySaldon = 2;

// Identity in block 0: bytes 0..2 are the head of the record that opened it, byte 3 the family
// code (0x4000), then the texts and the restriction code.
constexpr std::size_t kCountryFirst = 4, kCountryLength = 10;
constexpr std::size_t kSoftwareFirst = 14, kSoftwareLength = 10;
constexpr std::size_t kVersionFirst = 24, kVersionLength = 4;
constexpr std::size_t kIdCodeByte = 28;

HexLoadOutcome failed(LoadFailure failure) {
    return {HexLoadOutcome::Status::Failed, std::move(failure.message), failure.recordIndex};
}

std::string identityText(const FirmwareImage::Block& block, std::size_t first, std::size_t length) {
    // One character per byte, nothing trimmed.
    return std::string(reinterpret_cast<const char*>(block.data() + first), length);
}

}  // namespace

HexLoadOutcome analyseHexImage(std::string_view fileText, FirmwareImage& image,
                               const LoadProgress& progress) {
    // Checked before splitting so that an empty file gets its own message with no record index.
    if (fileText.empty()) return failed({"The file is empty", -1});

    std::vector<RecordText> records;
    if (auto failure = splitHexRecords(fileText, records, progress)) return failed(*failure);
    // The decoder keeps every record it has converted, so the analysis reuses what the family scan
    // below has already decoded.
    HexRecordDecoder decoder(fileText, records);

    // The first data byte of the first non-blank record at 0x4000, of any type, is the family.
    int familyCode = -1;
    for (int i = 0; i < decoder.recordCount(); ++i) {
        const DecodedRecord* record = nullptr;
        if (auto failure = decoder.decode(i, record)) return failed(*failure);
        // Blank records (data adding up to 4080) are skipped, so an erased line at 0x4000 does not
        // supply the code; a decode fault in any record up to the match ends the load.
        if (record->blank) continue;
        if (record->address == kIdentificationAddress) {
            familyCode = record->firstDataByte;
            break;
        }
    }
    if (familyCode != kFamilyOribel && familyCode != kFamilySaldon) {
        // familyCode stays -1 only when no non-blank record lies at 0x4000; otherwise the message
        // shows the byte that was found.
        return {HexLoadOutcome::Status::UnknownFamily,
                familyCode < 0 ? std::string("No record at address 0x4000 gives the family code")
                               : "Family code " + byteToHex(static_cast<std::uint8_t>(familyCode)) +
                                     " at address 0x4000 is neither ORIBEL (01) nor SALDON (02)",
                -1};
    }

    FirmwareImage fresh;
    if (familyCode == kFamilyOribel) {
        fresh.family = Family::Oribel;
        if (auto failure = analyseOribelImage(decoder, fresh, progress)) return failed(*failure);
        const auto checksum = finishOribelChecksum(fresh.imageChecksum, fresh.imageByteCount);
        if (!checksum) {
            return failed(
                {"The file defines more than 131072 bytes; its checksum cannot be formed", -1});
        }
        fresh.imageChecksum = *checksum;
    } else {
        fresh.family = Family::Saldon;
        if (auto failure = analyseSaldonImage(decoder, fresh, progress)) return failed(*failure);
        fresh.imageChecksum = finishSaldonChecksum(fresh.imageChecksum);
    }

    // Block 0 is read in the same way for both families; the id code is a single byte widened to
    // 16 bits.
    const auto& block0 = fresh.imageBlocks[0];
    fresh.country = identityText(block0, kCountryFirst, kCountryLength);
    fresh.software = identityText(block0, kSoftwareFirst, kSoftwareLength);
    fresh.version = identityText(block0, kVersionFirst, kVersionLength);
    fresh.imageIdCode = block0[kIdCodeByte];
    // The caller's image is touched only by this one assignment, so no earlier return can leave it
    // half built.
    image = std::move(fresh);
    return {HexLoadOutcome::Status::Identified, {}, -1};
}

}  // namespace tarnel
