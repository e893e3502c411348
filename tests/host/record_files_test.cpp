// The record files of the host layer: the size and wavelength checks, the
// replacement's guarantees, the list of temporaries left behind, and the
// replacement of a file written in pieces.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>

#include "spektrel.h"
#include "spektrel_host.h"

namespace {

// A fresh directory for one test, removed with it.
class RecordFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the six characters that replace the X's back into its argument, so the
        // pattern has to be a writable array rather than a pointer to a literal. directory_ takes
        // the finished name only after the call has succeeded.
        char pattern[] = "/tmp/spektrel-host-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        directory_ = pattern;
    }
    // The quotes keep the path one shell word, and -f removes the read-only files some tests leave
    // behind without asking.
    void TearDown() override { std::system(("rm -rf '" + directory_ + "'").c_str()); }

    std::string Path(const std::string& name) const { return directory_ + "/" + name; }

    // A file that cannot be opened reads as an empty string, so a comparison with the expected
    // bytes fails instead of throwing. Binary mode keeps every byte as stored.
    static std::string Contents(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // An existing file is truncated in place, so it keeps its mode and links. The unnamed stream
    // is destroyed at the end of the statement, which flushes and closes the file before the
    // caller goes on.
    static void Put(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    // The wavelengths rise by 3 nm per pixel: pixel 0 has 350, pixel 63 has 539 and pixel 127 has
    // 731. Tests alter one pixel and rely on the others being acceptable, so a change of these
    // numbers must be carried over to their tables.
    static InstrumentRecord PlausibleInstrument() {
        InstrumentRecord record{};
        for (int pixel = 0; pixel < SPEKTREL_PIXELS; ++pixel) record.pixelWavelength[pixel] = 350.0f + 3.0f * pixel;
        return record;
    }

    // Held without a trailing slash; Path() adds it, and expected messages are built from the same
    // string.
    std::string directory_;
    // Shared by the calls of a test, each of which may overwrite it, so a message must be examined
    // before the next call. It is large enough that the exact comparisons are not disturbed by
    // truncation.
    char message_[4096] = {};
};

TEST_F(RecordFilesTest, FilesOfAnotherSizeOrKindAreRefusedNamingBoth) {
    struct Case {
        int32_t kind;
        std::size_t size;
        const char* what;
    };
    const Case cases[] = {{SPEKTREL_HOST_INSTRUMENT_RECORD, sizeof(InstrumentRecord), "an instrument record file"},
                          {SPEKTREL_HOST_CALIBRATION_RECORD, sizeof(CalibrationData), "a calibration record file"},
                          {SPEKTREL_HOST_RAW_RECORD, sizeof(RawSignalRecord), "a raw reading record file"}};
    for (const Case& c : cases) {
        EXPECT_EQ(spektrel_host_record_size(c.kind), c.size);
        std::string buffer(c.size, '\0');
        // The empty file and the nearest miss on either side: a check for "at least the size"
        // would let the longer file through, one for "at most" the shorter ones.
        for (std::size_t length : {std::size_t{0}, c.size - 1, c.size + 1}) {
            const std::string path = Path("wrong.rec");
            Put(path, std::string(length, 'x'));
            EXPECT_EQ(spektrel_host_read_record(path.c_str(), c.kind, buffer.data(), c.size, message_, sizeof message_),
                      SPEKTREL_HOST_REFUSED);
            // The whole text is compared, with both sizes in it. A raw reading file one byte short
            // gives "1583 bytes, but a raw reading record file holds 1584 bytes" after the path.
            EXPECT_EQ(std::string(message_), path + ": " + std::to_string(length) + " bytes, but " + c.what +
                                                 " holds " + std::to_string(c.size) + " bytes");
        }
    }
    // A kind that is none of the three above has size 0, which callers can tell from a real record
    // size.
    EXPECT_EQ(spektrel_host_record_size(7), 0u);
    char small[16];
    // The file "x" is never created, yet the message has to be about the buffer: its size is
    // judged before a missing file is reported.
    EXPECT_EQ(spektrel_host_read_record(Path("x").c_str(), SPEKTREL_HOST_RAW_RECORD, small, sizeof small, message_,
                                        sizeof message_),
              SPEKTREL_HOST_REFUSED);
    EXPECT_NE(std::string(message_).find("1584 bytes, not 16"), std::string::npos) << message_;
}

TEST_F(RecordFilesTest, NonRegularAndMissingFilesAreRefusedWithoutWaiting) {
    // Nobody opens the other end of this FIFO, so an ordinary blocking open for reading would wait
    // forever and the test would hang rather than fail.
    const std::string fifo = Path("fifo.rec");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    CalibrationData record;
    // A directory can be opened for reading, so success of the open alone does not prove a regular
    // file; the missing path checks that the system's own reason ends the message.
    const struct {
        std::string path;
        std::string ending;
    } cases[] = {{fifo, ": not a regular file"}, {directory_, ": not a regular file"},
                 {Path("missing.rec"), ": cannot open: No such file or directory"}};
    for (const auto& c : cases) {
        EXPECT_EQ(spektrel_host_read_record(c.path.c_str(), SPEKTREL_HOST_CALIBRATION_RECORD, &record, sizeof record,
                                            message_, sizeof message_),
                  SPEKTREL_HOST_REFUSED);
        EXPECT_EQ(std::string(message_), c.path + c.ending);
    }
}

TEST_F(RecordFilesTest, InstrumentWavelengthsMustBePlausibleAndIncreasing) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Besides values that are out of range or not finite, two entries break only the order. Pixel
    // 127 at 349 falls below pixel 126 at 728, and pixel 64 at 539 merely equals pixel 63, so the
    // increase must be strict.
    const struct {
        int pixel;
        float wavelength;
    } faults[] = {{0, 100.0f}, {0, nan}, {5, 3000.0f}, {127, 349.0f}, {64, 350.0f + 3.0f * 63}, {3, INFINITY}};
    for (const auto& fault : faults) {
        InstrumentRecord record = PlausibleInstrument();
        record.pixelWavelength[fault.pixel] = fault.wavelength;
        EXPECT_EQ(spektrel_host_check_record(SPEKTREL_HOST_INSTRUMENT_RECORD, &record, sizeof record, "inst.rec",
                                             message_, sizeof message_),
                  SPEKTREL_HOST_REFUSED)
            << fault.pixel << " " << fault.wavelength;
        // rfind with position 0 can match only at the start, which makes this a prefix test. The
        // altered pixel must be named, not its neighbour: with 3000 at pixel 5, pixel 6 is also
        // out of order, but 5 is reported.
        EXPECT_EQ(std::string(message_).rfind("inst.rec: the wavelength of pixel " + std::to_string(fault.pixel) +
                                                  " is not a plausible wavelength",
                                              0),
                  0u)
            << message_;
    }
    // A record written on a machine of the other byte order.
    InstrumentRecord swapped = PlausibleInstrument();
    // Reversing the four bytes turns 350 (0x43AF0000) into 0x0000AF43, a number of about 6e-41,
    // far from any wavelength. Copying through memcpy avoids reading the float through another
    // type.
    for (float& wavelength : swapped.pixelWavelength) {
        unsigned char bytes[4];
        std::memcpy(bytes, &wavelength, 4);
        std::swap(bytes[0], bytes[3]);
        std::swap(bytes[1], bytes[2]);
        std::memcpy(&wavelength, bytes, 4);
    }
    // The file has exactly the right size, so the size check passes and the refusal has to come
    // from the contents.
    const std::string path = Path("swapped.rec");
    Put(path, std::string(reinterpret_cast<const char*>(&swapped), sizeof swapped));
    // A refused file leaves the caller's record as it was.
    InstrumentRecord read;
    // A recognisable filling shows up even a partial write into the caller's record, which zeros
    // might hide.
    std::memset(&read, 0x5A, sizeof read);
    const InstrumentRecord before = read;
    EXPECT_EQ(spektrel_host_read_record(path.c_str(), SPEKTREL_HOST_INSTRUMENT_RECORD, &read, sizeof read, message_,
                                        sizeof message_),
              SPEKTREL_HOST_REFUSED);
    EXPECT_NE(std::string(message_).find("byte order"), std::string::npos) << message_;
    EXPECT_EQ(std::memcmp(&read, &before, sizeof read), 0);
    // Missing arguments are refused with a message too.
    message_[0] = '\0';
    // The message was emptied just before, since the text of the previous refusal would otherwise
    // satisfy the check below.
    EXPECT_EQ(spektrel_host_read_record(nullptr, SPEKTREL_HOST_INSTRUMENT_RECORD, &read, sizeof read, message_,
                                        sizeof message_),
              SPEKTREL_HOST_REFUSED);
    EXPECT_STRNE(message_, "");
    // The counterpart to the table of faults: the unaltered record passes, so the refusals above
    // are due to the altered pixel alone.
    const InstrumentRecord good = PlausibleInstrument();
    EXPECT_EQ(spektrel_host_check_record(SPEKTREL_HOST_INSTRUMENT_RECORD, &good, sizeof good, "x", message_,
                                         sizeof message_),
              SPEKTREL_HOST_ACCEPTED);
}

TEST_F(RecordFilesTest, WritingKeepsModeAndLinkAndReadsBackByteForByte) {
    // The record is reached through a symbolic link with a relative target, which resolves in the
    // directory of the link.
    const std::string store = Path("calibration-2026.rec");
    const std::string link = Path("calibration.rec");
    CalibrationData old{};
    Put(store, std::string(reinterpret_cast<const char*>(&old), sizeof old));
    // 0604 is neither the 0600 of a typical temporary file nor the 0644 of a usual new one, so it
    // survives only if the mode is carried over deliberately.
    ASSERT_EQ(::chmod(store.c_str(), 0604), 0);
    ASSERT_EQ(::symlink("calibration-2026.rec", link.c_str()), 0);
    CalibrationData record;
    // These bytes differ from the zeros already stored, and calibration contents may be arbitrary
    // here: the write is expected to accept them.
    std::memset(&record, 0xA5, sizeof record);
    ASSERT_EQ(spektrel_host_write_record(link.c_str(), SPEKTREL_HOST_CALIBRATION_RECORD, &record, sizeof record,
                                         message_, sizeof message_),
              SPEKTREL_HOST_ACCEPTED)
        << message_;
    struct stat status {};
    // lstat looks at the link itself. A rename onto the link's own path would have put a regular
    // file there; the stat on the store then checks the mode of the file behind it.
    ASSERT_EQ(::lstat(link.c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
    ASSERT_EQ(::stat(store.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0604u);
    CalibrationData back;
    ASSERT_EQ(spektrel_host_read_record(link.c_str(), SPEKTREL_HOST_CALIBRATION_RECORD, &back, sizeof back, message_,
                                        sizeof message_),
              SPEKTREL_HOST_ACCEPTED);
    EXPECT_EQ(std::memcmp(&back, &record, sizeof record), 0);
    // With no buffer the call only reports the space needed. The result counts the terminating
    // null, so 1 means an empty list: the write left no temporary behind.
    EXPECT_EQ(spektrel_host_unfinished_writes(link.c_str(), nullptr, 0), 1u);
}

TEST_F(RecordFilesTest, RefusedReplacementsLeaveTheFileAsItWas) {
    RawSignalRecord record{};
    const std::string old = "the old bytes";
    // Each case prepares an existing file so that it must not be replaced. A rename over one of
    // two hard links would leave the twin with the old contents, which is why the link count
    // matters.
    const struct {
        const char* label;
        void (*make)(const std::string&);
        const char* mentions;
    } cases[] = {
        {"read-only", [](const std::string& path) { ::chmod(path.c_str(), 0444); }, "it is read-only (mode 0444"},
        {"hard-linked", [](const std::string& path) { ::link(path.c_str(), (path + ".twin").c_str()); },
         "it has 2 hard links"},
    };
    for (const auto& c : cases) {
        const std::string path = Path(std::string(c.label) + ".rec");
        Put(path, old);
        // The order matters: the old bytes go in first, because Put could not normally open a file
        // already set to 0444.
        c.make(path);
        EXPECT_EQ(spektrel_host_write_record(path.c_str(), SPEKTREL_HOST_RAW_RECORD, &record, sizeof record, message_,
                                             sizeof message_),
                  SPEKTREL_HOST_REFUSED)
            << c.label;
        EXPECT_EQ(std::string(message_).rfind(path + ": not replaced: " + c.mentions, 0), 0u) << message_;
        EXPECT_EQ(Contents(path), old) << c.label;
    }
    // A message cut to a small buffer stays whole UTF-8.
    const std::string accented = Path("\xC3\xA9\xC3\xA9\xC3\xA9.rec");
    Put(accented, old);
    ::chmod(accented.c_str(), 0444);
    char small[40];
    // One of the cut + 1 bytes goes to the terminator, leaving room for the directory, the slash
    // and the byte C3 that begins an é. With the 30 characters of the directory name, cut is 32.
    const std::size_t cut = directory_.size() + 2;  // inside the second "é"
    ASSERT_LT(cut, sizeof small);
    EXPECT_EQ(spektrel_host_write_record(accented.c_str(), SPEKTREL_HOST_RAW_RECORD, &record, sizeof record, small,
                                         cut + 1),
              SPEKTREL_HOST_REFUSED);
    // The lone C3 would be invalid UTF-8, so it is dropped and the text ends one byte short of
    // what would fit.
    EXPECT_EQ(std::string(small), directory_ + "/");
}

TEST_F(RecordFilesTest, TemporariesLeftBehindAreListedWholeAndKept) {
    const std::string record = Path("calibration.rec");
    Put(record, "x");
    // Names that count: a dot, the record's file name, the fixed middle part and exactly six
    // letters or digits.
    const std::string stale[] = {Path(".calibration.rec.spektrel-update-Ab3dE9"),
                                 Path(".calibration.rec.spektrel-update-zz0000")};
    // Near misses that must stay off the list: a suffix of eight characters, one with a hyphen and
    // an underscore, and a proper suffix that belongs to another record.
    const std::string others[] = {Path(".calibration.rec.spektrel-update-toolong7"),
                                  Path(".calibration.rec.spektrel-update-ab-d_f"),
                                  Path(".instrument.rec.spektrel-update-Ab3dE9")};
    for (const std::string& path : stale) Put(path, "t");
    for (const std::string& path : others) Put(path, "t");
    // Each name ends in a newline, the last one included, and Ab3dE9 is expected before zz0000.
    const std::string all = stale[0] + "\n" + stale[1] + "\n";
    char names[1024];
    EXPECT_EQ(spektrel_host_unfinished_writes(record.c_str(), names, sizeof names), all.size() + 1);
    EXPECT_EQ(std::string(names), all);
    // A buffer too small for both holds the first only, never part of a name.
    EXPECT_EQ(spektrel_host_unfinished_writes(record.c_str(), names, all.size()), all.size() + 1);
    EXPECT_EQ(std::string(names), stale[0] + "\n");
    // Listing only reports: the temporaries are still there for the user to decide about.
    for (const std::string& path : stale) EXPECT_EQ(::access(path.c_str(), F_OK), 0);
}

TEST_F(RecordFilesTest, PiecewiseReplacementCommitsWholeOrLeavesTheOldFile) {
    const std::string path = Path("results.csv");
    Put(path, "old\n");
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    int32_t status = -1;
    // Abandoned: the old file stays.
    SpektrelHostReplacement* abandoned = spektrel_host_replacement_begin(path.c_str(), 0, &status, message_,
                                                                         sizeof message_);
    ASSERT_NE(abandoned, nullptr) << message_;
    EXPECT_EQ(spektrel_host_replacement_write(abandoned, "new\n", 4, message_, sizeof message_), SPEKTREL_HOST_ACCEPTED);
    // The second argument decides the outcome: 0 abandons the replacement, 1 commits it.
    // Abandoning is itself accepted, and either way the handle is not used after this call.
    EXPECT_EQ(spektrel_host_replacement_end(abandoned, 0, message_, sizeof message_), SPEKTREL_HOST_ACCEPTED);
    EXPECT_EQ(Contents(path), "old\n");

    // Replaced by another program meanwhile: refused, unless the last rename wins.
    for (const uint32_t flags : {0u, static_cast<uint32_t>(SPEKTREL_HOST_LAST_RENAME_WINS)}) {
        SpektrelHostReplacement* replacement =
            spektrel_host_replacement_begin(path.c_str(), flags, &status, message_, sizeof message_);
        ASSERT_NE(replacement, nullptr) << message_;
        for (const char* piece : {"SAMPLE_ID\n", "1\n", "2\n"}) {
            ASSERT_EQ(spektrel_host_replacement_write(replacement, piece, std::strlen(piece), message_,
                                                      sizeof message_),
                      SPEKTREL_HOST_ACCEPTED);
        }
        // Between begin and end another file is renamed onto the path, so the name now leads to a
        // different file from the one that begin saw.
        Put(Path("other"), "another run\n");
        // The intruding file gets 0640 as well; otherwise the mode checked at the end could depend
        // on the umask of the test run.
        ASSERT_EQ(::chmod(Path("other").c_str(), 0640), 0);
        ASSERT_EQ(::rename(Path("other").c_str(), path.c_str()), 0);
        const int32_t ended = spektrel_host_replacement_end(replacement, 1, message_, sizeof message_);
        if (flags == 0) {
            EXPECT_EQ(ended, SPEKTREL_HOST_REFUSED);
            EXPECT_NE(std::string(message_).find("another program replaced or removed it"), std::string::npos);
            // A refused commit keeps the other program's bytes and must not bring back the older
            // ones either.
            EXPECT_EQ(Contents(path), "another run\n");
        } else {
            EXPECT_EQ(ended, SPEKTREL_HOST_ACCEPTED) << message_;
            EXPECT_EQ(Contents(path), "SAMPLE_ID\n1\n2\n");
        }
    }
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, 0640u);

    // What cannot be replaced is refused before anything is made.
    const std::string fifo = Path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(spektrel_host_check_replaceable(fifo.c_str(), message_, sizeof message_), SPEKTREL_HOST_REFUSED);
    EXPECT_NE(std::string(message_).find("a FIFO (named pipe)"), std::string::npos) << message_;
    // A null handle is the refusal and status carries its code, so there is nothing to write to or
    // end.
    EXPECT_EQ(spektrel_host_replacement_begin(fifo.c_str(), 0, &status, message_, sizeof message_), nullptr);
    EXPECT_EQ(status, SPEKTREL_HOST_REFUSED);
    // A path with no file yet can be replaced: there is nothing to lose.
    EXPECT_EQ(spektrel_host_check_replaceable(Path("new.csv").c_str(), message_, sizeof message_), SPEKTREL_HOST_ACCEPTED);
}

}  // namespace
