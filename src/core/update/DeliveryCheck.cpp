/*
 * Replays the commands an image's update would send against a byte-level model of the validator's
 * flash, then compares the end state with what the HEX file defines. FlashModel keeps a value and
 * an Event for each linear address. It follows 16 KiB erases, SALDON's whole-page rewrites,
 * ORIBEL's bootstrap clear, and the writes the device drops. Delivery first records which file
 * record owns each address. It then feeds the replay through checkWrite and FlashModel in order,
 * and finally looks for bytes the end state lacks and for partly defined SALDON pages.
 * flashAfterUpdate uses the model alone, with no file.
 */
#include "update/DeliveryCheck.h"

#include <string>
#include <vector>

#include "image/HexText.h"
#include "update/FlashLayout.h"
#include "update/UpdateReplay.h"

namespace tarnel {

namespace {

constexpr std::uint8_t kErased = 0xFF;

// What last happened to a byte of flash during the replay.
enum class Event : std::uint8_t {
    Untouched,
    Erased,
    Written,
    ClearedByBootstrap,
    // A SALDON byte that was written and then reset to FF when its page was opened again and
    // rewritten from scratch.
    ClearedWithPage,
    // Sticky: once set, later writes neither change the value nor the event, and result treats the
    // byte like an untouched one (-1).
    WrittenTwice,
};

// A fault and the record it is told against (-1: none).
struct Fault {
    // A record of -1 comes from recordOf when a block has no known record; in run's
    // earliest-record choice it is below every real index, so such a fault is preferred.
    int record = -1;
    std::string text;
};

// A fault without a record becomes a plain failure with index -1; otherwise atRecord ties the text
// to that record.
LoadStep toStep(const Fault& fault) {
    if (fault.record < 0) return LoadFailure{fault.text, -1};
    return LoadFailure::atRecord(fault.record, fault.text);
}

// The validator's flash during a replayed update.
class FlashModel {
public:
    // m_pages is set for SALDON only, sending its writes through the page rewrite; ORIBEL bytes
    // are written one at a time. Every byte starts Untouched with value 0, so result reports -1
    // for bytes the update never reaches.
    explicit FlashModel(Family family)
        : m_family(family),
          m_pages(family == Family::Saldon),
          m_value(kFlashBytes, 0),
          m_event(kFlashBytes, Event::Untouched) {}

    // Only programmed bytes inside the 16 KiB block become FF; resident and boot bytes keep their
    // state, and the loop stops at kFlashBytes.
    void erase(std::uint32_t first) {
        for (std::uint32_t a = first; a < first + kEraseBlockBytes && a < kFlashBytes; ++a) {
            if (flashUse(m_family, a) == FlashUse::Programmed) set(a, kErased, Event::Erased);
        }
        // An open SALDON page inside the erased block is closed, so the next write into it counts
        // as a first write and rewrites the page once more.
        if (m_openPage != kNoOpenPage && m_openPage >= first / kSaldonPageBytes &&
            m_openPage < (first + kEraseBlockBytes) / kSaldonPageBytes)
            m_openPage = kNoOpenPage;
    }

    // block is the update block carrying the byte, kept per page for firstPartPage; -1 when
    // unknown.
    void write(std::uint32_t a, std::uint8_t value, std::int32_t block = -1) {
        if (m_pages) {
            // The first write into a page other than the open one rewrites the whole page.
            const std::uint32_t page = a / kSaldonPageBytes;
            // Example: writes to 0x4000-0x403F, then pageEnd, then a write to 0x4040 open the page
            // again; 0x4000-0x403F, marked Written, become FF with ClearedWithPage, and whyMissing
            // reports them lost unless the file wants FF there.
            if (m_openPage != page) {
                for (std::uint32_t b = page * kSaldonPageBytes; b < (page + 1) * kSaldonPageBytes;
                     ++b) {
                    if (flashUse(m_family, b) != FlashUse::Programmed) continue;
                    set(b, kErased,
                        event(b) == Event::Written ? Event::ClearedWithPage : Event::Erased);
                }
                m_openPage = page;
                // Only the first block that opens a page is kept; later reopenings do not
                // overwrite it.
                if (m_pageBlock[page] < 0) m_pageBlock[page] = block;
            }
            set(a, value, Event::Written);
            return;
        }
        // ORIBEL: a second, different byte marks the address WrittenTwice, e.g. 0x12 then 0x34;
        // writing 0x12 again keeps it Written.
        if (event(a) == Event::Written && m_value[a] != value) {
            set(a, value, Event::WrittenTwice);
            return;
        }
        // Bytes cleared by an erase or the bootstrap become Written again here, so a later write
        // restores them.
        if (event(a) != Event::WrittenTwice) set(a, value, Event::Written);
    }

    void pageEnd() { m_openPage = kNoOpenPage; }

    // One command as the device carries it out; writes it would not take are dropped.
    void apply(const UpdateCommand& command) {
        switch (command.kind) {
            case UpdateCommand::Kind::Erase:
                // Erases and writes with a bank byte that bankBase does not know are ignored, as
                // the device ignores them.
                if (const auto first = eraseBlockStart(command.bank, command.address))
                    erase(*first);
                return;
            case UpdateCommand::Kind::PageEnd:
                pageEnd();
                return;
            case UpdateCommand::Kind::Bootstrap:
                bootstrap();
                return;
            case UpdateCommand::Kind::Write: {
                const auto start = writeAddress(command.bank, command.address);
                if (!start) return;
                for (std::uint32_t i = 0; i < command.data.size(); ++i) {
                    const std::uint32_t a = *start + i;
                    // Bytes beyond the flash or in resident or boot memory are dropped one by one,
                    // while the rest of the command still lands.
                    if (a < kFlashBytes && flashUse(m_family, a) == FlashUse::Programmed)
                        write(a, command.data[i], command.block);
                }
                return;
            }
        }
    }

    // What the device holds at `a` after the update: -1 for its own content.
    [[nodiscard]] std::int16_t result(std::uint32_t a) const {
        const Event e = event(a);
        // -1 never equals a file byte, so firstMissingByte always reports untouched and
        // twice-written bytes; erased and cleared bytes read FF and pass only where the file holds
        // FF.
        return e == Event::Untouched || e == Event::WrittenTwice ? -1 : m_value[a];
    }

    void bootstrap() {
        // SALDON has no bootstrap clear, so the command changes nothing there. Bytes written
        // before it become ClearedByBootstrap, which is reported unless a later write sets them
        // again.
        if (m_family != Family::Oribel) return;
        for (std::uint32_t a = kBootstrapClearFirst; a < kBootstrapClearEnd; ++a) {
            set(a, kErased, event(a) == Event::Written ? Event::ClearedByBootstrap : Event::Erased);
        }
    }

    [[nodiscard]] std::uint8_t value(std::uint32_t a) const { return m_value[a]; }
    [[nodiscard]] std::int32_t pageBlock(std::uint32_t page) const { return m_pageBlock[page]; }
    [[nodiscard]] Event event(std::uint32_t a) const { return m_event[a]; }

private:
    void set(std::uint32_t a, std::uint8_t value, Event e) {
        m_value[a] = value;
        m_event[a] = e;
    }

    Family m_family;
    bool m_pages;
    std::vector<std::uint8_t> m_value;
    std::vector<Event> m_event;
    // A plain value, not an optional: GCC 12 at -O3 warns falsely about an empty optional.
    static constexpr std::uint32_t kNoOpenPage = 0xFFFFFFFF;
    std::uint32_t m_openPage = kNoOpenPage;
    // SALDON: the block whose write first rewrote each page, -1 for pages never written.
    std::vector<std::int32_t> m_pageBlock =
        std::vector<std::int32_t>(kFlashBytes / kSaldonPageBytes, -1);
};

// One check of a file against the update of the image built from it.
class Delivery {
public:
    // m_owner starts at -1 and m_fileByte at 0 for all 256 KiB. placeFileBytes fills them before
    // the replay, and checkWrite, firstMissingByte and firstPartPage read them. m_file and m_image
    // are held by reference, so both must outlive the check.
    Delivery(const HexFileContent& file, const FirmwareImage& image)
        : m_file(file),
          m_image(image),
          m_owner(kFlashBytes, -1),
          m_fileByte(kFlashBytes, 0),
          m_flash(image.family) {}

    // File bytes must be placed before any write is checked, because checkWrite compares the
    // writes against m_owner and m_fileByte.
    LoadStep run() {
        if (auto fault = placeFileBytes()) return toStep(*fault);
        const UpdateReplay replay = replayUpdate(m_image);
        std::optional<Fault> writeFault;
        for (const UpdateCommand& command : replay.commands) {
            // The replay stops at the first refused write. The model then holds only the commands
            // before it, and the later checks judge that partial state.
            if (auto fault = apply(command)) {
                writeFault = fault;
                break;
            }
        }
        // The fault of the earliest record is told; for one record, a write before a lost byte
        // before a page the file does not fill.
        std::optional<Fault> first;
        // With the strict < a tie keeps the earlier entry, giving the order write, missing byte,
        // part page; a fault with record -1 beats any numbered one.
        for (const auto& fault : {writeFault, firstMissingByte(replay), firstPartPage()}) {
            if (fault && (!first || fault->record < first->record)) first = fault;
        }
        if (first) return toStep(*first);
        // Reached only when no other fault was found; a give-up is still a failure, told against
        // the record of the block the replay stopped at.
        if (replay.stopBlock) {
            return toStep({recordOf(*replay.stopBlock), "the update would give up at block " +
                                                            std::to_string(*replay.stopBlock) +
                                                            ", which " + replay.stopReason +
                                                            " (Error: Chip Program Error)"});
        }
        return std::nullopt;
    }

private:
    // Every data byte's address: inside the family's flash, defined once, and in the ORIBEL
    // boot area only as erased filler.
    std::optional<Fault> placeFileBytes() {
        const Family family = m_image.family;
        for (const HexFileRecord& record : m_file.records) {
            // Only data records (type 00) carry bytes; other record types are skipped.
            if (record.type != 0x00) continue;
            const auto data = m_file.dataOf(record);
            for (std::uint32_t i = 0; i < data.size(); ++i) {
                const std::uint32_t a = record.linear() + i;
                // Checked per byte, so a record that crosses into a forbidden area fails at the
                // first address there.
                if (a >= kFlashBytes || flashUse(family, a) == FlashUse::Outside) {
                    return Fault{record.index, "address " + flashAddressText(a) +
                                                   " lies outside the memory an update of this " +
                                                   familyText(family) + " image programs (" +
                                                   programmedRangeText(family) + ")"};
                }
                // The boot area accepts FF only; resident bytes pass here and are owned like
                // programmed ones.
                if (flashUse(family, a) == FlashUse::Boot && data[i] != kErased) {
                    return Fault{record.index,
                                 "address " + flashAddressText(a) + " lies in the " +
                                     familyText(family) +
                                     " boot area below 0x04000, which an update cannot write; "
                                     "only erased filler (FF) may stand there"};
                }
                // record.index is 0-based and the message adds one, so a clash with index 2 names
                // record 3.
                if (m_owner[a] >= 0) {
                    return Fault{record.index, "address " + flashAddressText(a) +
                                                   " is defined twice (also by record " +
                                                   std::to_string(m_owner[a] + 1) + ")"};
                }
                m_owner[a] = record.index;
                m_fileByte[a] = data[i];
            }
        }
        return std::nullopt;
    }

    // Maps an update block back to the file record it came from through image.blockRecord; a
    // negative or too large block gives -1.
    [[nodiscard]] int recordOf(std::int32_t block) const {
        if (block < 0 || static_cast<std::size_t>(block) >= m_image.blockRecord.size()) return -1;
        return m_image.blockRecord[static_cast<std::size_t>(block)];
    }

    // Where the file puts the first byte a block carries: its record's segment and address.
    [[nodiscard]] std::optional<std::uint32_t> intendedStart(const UpdateCommand& write) const {
        const int record = recordOf(write.block);
        // Without a known record, checkWrite skips the address comparison.
        if (record < 0 || static_cast<std::size_t>(record) >= m_file.records.size()) {
            return std::nullopt;
        }
        return m_file.records[static_cast<std::size_t>(record)].segmentBase + write.address;
    }

    std::optional<Fault> apply(const UpdateCommand& command) {
        // Only writes are checked; erases, page ends and the bootstrap go straight to the model.
        if (command.kind == UpdateCommand::Kind::Write) {
            if (auto fault = checkWrite(command)) return fault;
        }
        m_flash.apply(command);
        return std::nullopt;
    }

    // A write must reach the file's own addresses in programmed memory only.
    std::optional<Fault> checkWrite(const UpdateCommand& command) const {
        const int record = recordOf(command.block);
        const auto start = writeAddress(command.bank, command.address);
        if (!start) {
            return Fault{record, "the update would send its block with bank byte " +
                                     byteToHex(command.bank) +
                                     ", which the validator does not have"};
        }
        const auto intended = intendedStart(command);
        // Example: a record with segmentBase 0x10000 whose block is sent at 0x4000 in bank 0x00
        // means 0x14000, but writeAddress gives 0x04000, so the write is refused.
        if (intended && *intended != *start) {
            return Fault{record, "the update would write its data to " + flashAddressText(*start) +
                                     " instead of " + flashAddressText(*intended) +
                                     ": the bank byte " + byteToHex(command.bank) +
                                     " does not reach that address"};
        }
        for (std::uint32_t i = 0; i < command.data.size(); ++i) {
            const std::uint32_t a = *start + i;
            const std::uint8_t value = command.data[i];
            // An address at or beyond kFlashBytes counts as outside without going through the use
            // tables.
            const FlashUse use = a < kFlashBytes ? flashUse(m_image.family, a) : FlashUse::Outside;
            if (use == FlashUse::Outside) {
                return Fault{record, "the update would write address " + flashAddressText(a) +
                                         ", beyond the memory it programs"};
            }
            if (use != FlashUse::Programmed) {
                // The device drops the write and keeps its own content, which a build holds
                // too: harmless only when the block carries the file's byte for that address.
                if (m_owner[a] < 0 || m_fileByte[a] != value) {
                    return Fault{record, "the update would write " + byteToHex(value) +
                                             " at address " + flashAddressText(a) +
                                             " in the validator's resident part, where the "
                                             "file does not put it"};
                }
                continue;
            }
            // FF into an undefined programmed byte passes because it equals an erased byte; any
            // other value would put data on the device that the file lacks.
            if (m_owner[a] < 0 && value != kErased) {
                return Fault{record, "the update would write " + byteToHex(value) + " at address " +
                                         flashAddressText(a) + ", which the file does not define"};
            }
        }
        return std::nullopt;
    }

    // The first byte, in file order, that the flash would not hold at the end.
    std::optional<Fault> firstMissingByte(const UpdateReplay& replay) const {
        const Family family = m_image.family;
        for (const HexFileRecord& record : m_file.records) {
            if (record.type != 0x00) continue;
            const auto data = m_file.dataOf(record);
            for (std::uint32_t i = 0; i < data.size(); ++i) {
                const std::uint32_t a = record.linear() + i;
                // Resident and boot bytes are left to the device and need not arrive.
                if (flashUse(family, a) != FlashUse::Programmed) continue;
                if (m_flash.result(a) == data[i]) continue;
                return Fault{record.index, "address " + flashAddressText(a) + " " +
                                               whyMissing(a, data[i], replay)};
            }
        }
        return std::nullopt;
    }

    // SALDON: the device rewrites a page whole and sums all its 128 bytes, so a page the update
    // writes must be defined by the file throughout, or the checksums cannot agree.
    [[nodiscard]] std::optional<Fault> firstPartPage() const {
        // ORIBEL writes byte by byte, so partly defined pages are no fault there.
        if (m_image.family != Family::Saldon) return std::nullopt;
        std::optional<Fault> first;
        for (std::uint32_t page = 0; page < kFlashBytes / kSaldonPageBytes; ++page) {
            // Pages that no write opened are skipped.
            if (m_flash.pageBlock(page) < 0) continue;
            const std::uint32_t start = page * kSaldonPageBytes;
            // Told against the earliest record with bytes in the page.
            int record = -1;
            std::optional<std::uint32_t> gap;
            for (std::uint32_t a = start; a < start + kSaldonPageBytes; ++a) {
                if (flashUse(m_image.family, a) != FlashUse::Programmed) continue;
                // gap keeps the lowest undefined programmed address in the page, and record the
                // lowest record owning a byte in it.
                if (m_owner[a] < 0) {
                    if (!gap) gap = a;
                } else if (record < 0 || m_owner[a] < record) {
                    record = m_owner[a];
                }
            }
            // A page with no file byte at all is told against the block that opened it.
            if (record < 0) record = recordOf(m_flash.pageBlock(page));
            // Pages are scanned upward, and a later page replaces the fault only with a strictly
            // lower record. Example: record 5 defines 0x4080-0x40BF, the update writes that page,
            // and the gap at 0x40C0 is told against record 5.
            if (!gap || (first && first->record <= record)) continue;
            first = Fault{record, "address " + flashAddressText(*gap) +
                                      " is not defined, but the update writes its whole 128-byte "
                                      "page from " +
                                      flashAddressText(start) +
                                      ": the validator would count FF there and its checksum "
                                      "would not match"};
        }
        return first;
    }

    [[nodiscard]] std::string whyMissing(std::uint32_t a, std::uint8_t wanted,
                                         const UpdateReplay& replay) const {
        // The byte's last event names the cause. Untouched and Erased mean no write landed, and
        // that is put down to the replay's stop when there was one.
        switch (m_flash.event(a)) {
            case Event::ClearedByBootstrap:
                return "would be cleared by the bootstrap command after it is written, and not "
                       "written again";
            case Event::ClearedWithPage:
                return "would be lost when its 128-byte page is written a second time";
            case Event::WrittenTwice:
                return "would be written twice with different bytes";
            case Event::Written:
                return "would hold " + byteToHex(m_flash.value(a)) + " instead of " +
                       byteToHex(wanted);
            case Event::Untouched:
            case Event::Erased:
                break;
        }
        if (replay.stopBlock) {
            return "would not be programmed: the update would give up at block " +
                   std::to_string(*replay.stopBlock) + ", which " + replay.stopReason +
                   " (Error: Chip Program Error)";
        }
        return "would not be programmed: no block of the update carries it";
    }

    const HexFileContent& m_file;
    const FirmwareImage& m_image;
    std::vector<std::int32_t> m_owner;  // the record defining each address, -1 for none
    std::vector<std::uint8_t> m_fileByte;
    FlashModel m_flash;
};

}  // namespace

// Families other than ORIBEL and SALDON give -1 everywhere. Commands go straight to the model
// without checkWrite, so refused writes are dropped rather than reported.
std::vector<std::int16_t> flashAfterUpdate(const FirmwareImage& image) {
    std::vector<std::int16_t> out(kFlashBytes, -1);
    if (image.family != Family::Oribel && image.family != Family::Saldon) return out;
    FlashModel flash(image.family);
    for (const UpdateCommand& command : replayUpdate(image).commands) flash.apply(command);
    for (std::uint32_t a = 0; a < kFlashBytes; ++a) out[a] = flash.result(a);
    return out;
}

LoadStep checkDelivery(const HexFileContent& file, const FirmwareImage& image) {
    // Other families pass unchecked: flashUse gives Outside for them everywhere, so there is
    // nothing to replay against.
    if (image.family != Family::Oribel && image.family != Family::Saldon) return std::nullopt;
    return Delivery(file, image).run();
}

}  // namespace tarnel
