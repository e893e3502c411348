// Verdicts recorded by QC runs, and the history of a standard they give.
#include <cmath>
#include <thread>

#include "standards_test_support.h"

namespace spektrel::qc::testing {
namespace {

// Records `count` verdicts against `standard` in one run; the commit's status.
int RecordRun(spektrel_qc_standards* library, const std::string& batch, const std::string& standard, int count,
              double de00) {
    // The order is begin, add, commit, free. The status is taken before the free, and the
    // recording is freed whether or not the commit succeeded.
    spektrel_qc_recording* recording = spektrel_qc_standards_begin_recording(library, batch.c_str());
    // Each verdict brings two values, so a run of 2500 verdicts leaves 5000 rows of values.
    const char* columns[] = {"de00", "dl"};
    for (int i = 0; i < count; ++i) {
        // The value grows by one with each verdict. From 0.5 with a count of 2 come 0.5, a pass,
        // and 1.5, a fail with the bound "de00<=1".
        const double values[] = {de00 + i, -0.25};
        const std::string id = batch + "-" + std::to_string(i);
        const char* verdict = de00 + i <= 1.0 ? "pass" : "fail";
        spektrel_qc_recording_add(recording, standard.c_str(), id.c_str(), "name", "batch.txt", verdict,
                                  de00 + i <= 1.0 ? "" : "de00<=1", 2, columns, values);
    }
    const int status = spektrel_qc_recording_commit(recording);
    spektrel_qc_recording_free(recording);
    return status;
}

TEST(StandardsRecording, VerdictsGiveTheHistoryOfEachStandardOldestFirst) {
    TemporaryFolder folder;
    Library library(folder.File("standards.db"), true);
    const std::vector<float> grey = Grey(0.5f);
    for (const char* name : {"Grey", "Other"}) spektrel_qc_standards_add_spectrum(library.handle, name, grey.data(), nullptr);
    ASSERT_EQ(RecordRun(library.handle, "monday", "Grey", 2, 0.5), SPEKTREL_QC_STANDARDS_OK) << library.Message();
    // Keeps the recording times of the two runs apart; the strict comparison of times below would
    // fail if they were equal.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(RecordRun(library.handle, "tuesday <b>", "Grey", 1, 0.2), SPEKTREL_QC_STANDARDS_OK);
    // This verdict belongs to another standard. It must not show in the history of Grey and must
    // outlive its removal.
    ASSERT_EQ(RecordRun(library.handle, "tuesday", "Other", 1, 0.9), SPEKTREL_QC_STANDARDS_OK);

    spektrel_qc_history* history = spektrel_qc_standards_history(library.handle, "Grey");
    ASSERT_NE(history, nullptr) << library.Message();
    ASSERT_EQ(spektrel_qc_history_count(history), 3u);
    ASSERT_EQ(spektrel_qc_history_column_count(history), 2u);
    EXPECT_STREQ(spektrel_qc_history_column(history, 0), "de00");
    const char* batches[] = {"monday", "monday", "tuesday <b>"};
    const char* verdicts[] = {"pass", "fail", "pass"};
    // Monday's run gives 0.5 and 1.5, tuesday's a single 0.2. The smaller value comes last, so the
    // order is by time and not by value.
    const double de00[] = {0.5, 1.5, 0.2};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_STREQ(spektrel_qc_history_text(history, i, SPEKTREL_QC_HISTORY_BATCH), batches[i]);
        EXPECT_STREQ(spektrel_qc_history_text(history, i, SPEKTREL_QC_HISTORY_VERDICT), verdicts[i]);
        EXPECT_EQ(spektrel_qc_history_value(history, i, 0), de00[i]);
        EXPECT_EQ(spektrel_qc_history_value(history, i, 1), -0.25);
    }
    EXPECT_STREQ(spektrel_qc_history_text(history, 1, SPEKTREL_QC_HISTORY_FAILED_BOUND), "de00<=1");
    EXPECT_STREQ(spektrel_qc_history_text(history, 1, SPEKTREL_QC_HISTORY_SAMPLE_ID), "monday-1");
    // Made into std::string because two char pointers would compare by address. The times are text
    // that sorts in time order.
    EXPECT_LT(std::string(spektrel_qc_history_text(history, 1, SPEKTREL_QC_HISTORY_TIME)),
              std::string(spektrel_qc_history_text(history, 2, SPEKTREL_QC_HISTORY_TIME)));
    // Only columns 0 and 1 exist; asking for one beyond them gives NaN.
    EXPECT_TRUE(std::isnan(spektrel_qc_history_value(history, 0, 7)));
    spektrel_qc_history_free(history);

    spektrel_qc_stored_standard* grey_standard = spektrel_qc_standards_get(library.handle, "Grey");
    EXPECT_EQ(spektrel_qc_stored_verdict_count(grey_standard), 3u);
    spektrel_qc_stored_free(grey_standard);

    // Removing a standard removes its verdicts, and no others.
    ASSERT_EQ(spektrel_qc_standards_remove(library.handle, "Grey"), SPEKTREL_QC_STANDARDS_OK);
    // Reads the tables directly, past the library. What is left is the one verdict of Other with
    // its two values, de00 and dl.
    RawDatabase raw(folder.File("standards.db"));
    EXPECT_EQ(raw.Value("SELECT count(*) FROM verdicts"), "1");
    EXPECT_EQ(raw.Value("SELECT count(*) FROM verdict_values"), "2");
}

TEST(StandardsRecording, ARunIsRecordedWholeOrNotAtAll) {
    TemporaryFolder folder;
    Library library(folder.File("standards.db"), true);
    const std::vector<float> grey = Grey(0.5f);
    spektrel_qc_standards_add_spectrum(library.handle, "Grey", grey.data(), nullptr);
    spektrel_qc_recording* recording = spektrel_qc_standards_begin_recording(library.handle, "b");
    // More verdicts than a recording holds in memory, then one of a standard
    // that is not there (removed while the run computed).
    const char* column = "de00";
    // The recording's result is asserted in each round, so the loop stops at the first verdict
    // that is not taken.
    for (int i = 0; i < 2500; ++i) {
        const double value = 0.001 * i;
        ASSERT_EQ(spektrel_qc_recording_add(recording, "Grey", std::to_string(i).c_str(), "", "", "pass", "", 1,
                                            &column, &value), 0);
    }
    // Adding does not look the standard up, so this returns 0; the missing standard is found by
    // the commit. With a column count of 0 both arrays may be null.
    EXPECT_EQ(spektrel_qc_recording_add(recording, "Gone", "2", "", "", "fail", "", 0, nullptr, nullptr), 0);
    EXPECT_EQ(spektrel_qc_recording_commit(recording), SPEKTREL_QC_STANDARDS_NOT_FOUND);
    EXPECT_NE(std::string(spektrel_qc_recording_message(recording)).find("'Gone'"), std::string::npos);
    spektrel_qc_recording_free(recording);
    RawDatabase raw(folder.File("standards.db"));
    // The 2500 verdicts of Grey were valid, yet none may remain once the commit has failed.
    EXPECT_EQ(raw.Value("SELECT count(*) FROM verdicts"), "0");

    EXPECT_EQ(raw.Value("SELECT count(*) FROM verdict_values"), "0");

    // The same run without the missing standard arrives whole, values in place.
    RecordRun(library.handle, "again", "Grey", 2500, 0.0);
    EXPECT_EQ(raw.Value("SELECT count(*) FROM verdicts"), "2500");
    EXPECT_EQ(raw.Value("SELECT count(*) FROM verdict_values"), "5000");
    // Each value belongs to its own verdict: sample again-i has de00 = i.
    EXPECT_EQ(raw.Value("SELECT count(*) FROM verdicts d JOIN verdict_values v ON v.verdict_id = d.id AND "
                        "v.column_name = 'de00' WHERE d.sample_id = 'again-' || CAST(CAST(v.value AS INTEGER) AS TEXT)"),
              "2500");

    // What a verdict must be is checked as it is added.
    recording = spektrel_qc_standards_begin_recording(library.handle, "b");
    const double nan = std::nan("");
    EXPECT_EQ(spektrel_qc_recording_add(recording, "Grey", "1", "", "", "maybe", "", 0, nullptr, nullptr),
              SPEKTREL_QC_STANDARDS_INVALID);
    EXPECT_EQ(spektrel_qc_recording_add(recording, "Grey", "1", "", "", "pass", "", 1, &column, &nan),
              SPEKTREL_QC_STANDARDS_INVALID);
    EXPECT_EQ(spektrel_qc_recording_add(recording, "Grey", "\xFF", "", "", "pass", "", 0, nullptr, nullptr),
              SPEKTREL_QC_STANDARDS_INVALID);
    spektrel_qc_recording_free(recording);
}

// Two handles (as two processes would) record at once; both runs arrive whole.
TEST(StandardsRecording, ConcurrentRunsOnOneFileBothSucceed) {
    TemporaryFolder folder;
    const std::string path = folder.File("shared.db");
    {
        // The block closes this handle before the threads start. They open the file without the
        // right to create it, so the file and the standard must exist by then.
        Library library(path, true);
        const std::vector<float> grey = Grey(0.5f);
        spektrel_qc_standards_add_spectrum(library.handle, "Grey", grey.data(), nullptr);
    }
    // Starts at -1, so a thread whose library did not open is seen as a failure below.
    int statuses[4] = {-1, -1, -1, -1};
    std::vector<std::thread> runs;
    for (int r = 0; r < 4; ++r) {
        // r is captured by value because the loop goes on changing it. The rest is shared by
        // reference, and each thread writes only its own element of statuses.
        runs.emplace_back([&, r] {
            // Each thread opens its own handle, so the runs meet at the file and not in a shared
            // object.
            Library library(path, false);
            for (int repeat = 0; repeat < 5 && library.Status() == 0; ++repeat) {
                statuses[r] = RecordRun(library.handle, "run" + std::to_string(r) + "." + std::to_string(repeat),
                                        "Grey", 200, 0.0);
                if (statuses[r] != 0) break;
            }
        });
    }
    // All threads must have ended before their statuses are read.
    for (std::thread& run : runs) run.join();
    for (int status : statuses) EXPECT_EQ(status, SPEKTREL_QC_STANDARDS_OK);
    RawDatabase raw(path);
    // 4 threads with 5 runs of 200 verdicts each make 4000, under 4 times 5 batch names.
    EXPECT_EQ(raw.Value("SELECT count(*) FROM verdicts"), "4000");
    EXPECT_EQ(raw.Value("SELECT count(DISTINCT batch) FROM verdicts"), "20");
    EXPECT_EQ(raw.Value("PRAGMA integrity_check"), "ok");
}

}  // namespace
}  // namespace spektrel::qc::testing
