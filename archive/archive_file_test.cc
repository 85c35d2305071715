// The comment update in place and its journal, stopped at every moment: by
// a kill after each step, by a tail or a journal that was only partly
// written. After each, the next opening by our tools recovers, and Info-ZIP's
// unzip and Python's zipfile find every member as it was and the comment
// either the old or the new one.

#include "archive/archive_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <filesystem>
#include <thread>

#include "archive/comment_writer.h"
#include "archive/tail_journal.h"
#include "testing/tool_runs.h"

namespace kavrin {
namespace {

using testing::Python;
using testing::Shell;
using testing::Tool;

constexpr const char* kOldComment = "MIDDLE-OF-THE-ROAD.RLE";

// Three members made by Info-ZIP, the comment set by it too.
void MakeArchive(const TempFolder& folder) {
  folder.Write("A.RLE", std::string(30000, 'a') + "end of a");
  folder.Write("B.RLE", "a short one");
  std::string c(5000, '\0');
  for (size_t i = 0; i < c.size(); ++i) c[i] = static_cast<char>(i * 31 % 256);
  folder.Write("C.RLE", c);
  ASSERT_EQ(Shell(folder.path(), "zip -q RLE.ZIP A.RLE B.RLE C.RLE && echo " +
                                     std::string(kOldComment) + " | zip -q -z RLE.ZIP")
                .status,
            0);
}

// Python's verdict: testzip's, each member against the file it was made
// from, then the comment's bytes.
std::string PythonComment(const TempFolder& folder) {
  const testing::Run run = Python(folder.path(), R"(
import sys, zipfile
with zipfile.ZipFile('RLE.ZIP') as z:
    assert z.testzip() is None
    assert [i.filename for i in z.infolist()] == ['A.RLE', 'B.RLE', 'C.RLE']
    for i in z.infolist():
        assert z.read(i) == open(i.filename, 'rb').read(), i.filename
    sys.stdout.buffer.write(z.comment)
)");
  EXPECT_EQ(run.status, 0) << run.err;
  return run.out;
}

// What the archive is once our lister has opened it: whole for Info-ZIP
// and Python, no journal left; the comment as Python reads it.
std::string CommentAfterRecovery(const TempFolder& folder) {
  const testing::Run list = Tool(folder.path(), "pkunzip", {"-v", "RLE"});
  EXPECT_EQ(list.status, 0) << list.err;
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"A.RLE", "B.RLE", "C.RLE", "RLE.ZIP"}));
  EXPECT_EQ(Shell(folder.path(), "unzip -tq RLE.ZIP").status, 0);
  return PythonComment(folder);
}

// Runs the update in a child that kills itself once step is done.
void UpdateKilledAt(const TempFolder& folder, const std::string& comment, UpdateStep step,
                    const std::string& name = "RLE.ZIP") {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    try {
      SetArchiveComment(folder.Path(name), name, comment, [step](UpdateStep done) {
        if (done == step) raise(SIGKILL);
      });
    } catch (...) {
    }
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the update ended before the step";
}

struct Kill {
  UpdateStep step;
  const char* name;
  bool new_comment;  // does the update count as done?
};
constexpr Kill kKills[] = {
    {UpdateStep::kJournalWritten, "journal written", false},
    {UpdateStep::kJournalSynced, "journal synced", false},
    {UpdateStep::kTailWritten, "tail written", true},
    {UpdateStep::kTailSynced, "tail synced", true},
    {UpdateStep::kDone, "journal removed", true},
};

// A comment that shrinks leaves bytes to cut off; one that grows extends
// the file.
const std::string kNewComments[] = {"B.RLE", "A-MUCH-LONGER-COMMENT-" + std::string(3000, 'x')};

TEST(CommentUpdate, KilledAfterAnyStepLeavesTheOldOrTheNewComment) {
  for (const std::string& comment : kNewComments) {
    for (const Kill& kill : kKills) {
      SCOPED_TRACE(std::string(kill.name) + ", comment of " + std::to_string(comment.size()));
      const TempFolder folder;
      MakeArchive(folder);
      UpdateKilledAt(folder, comment, kill.step);
      EXPECT_EQ(CommentAfterRecovery(folder), kill.new_comment ? comment : kOldComment);
    }
  }
}

// The states a crash of the host can leave: the journal whole but the new
// tail only partly in place, or the journal itself cut short.
TEST(CommentUpdate, ATornTailGoesBackAndATornJournalIsDropped) {
  for (const std::string& comment : kNewComments) {
    SCOPED_TRACE("comment of " + std::to_string(comment.size()));
    const TempFolder folder;
    MakeArchive(folder);
    const std::string before = folder.Read("RLE.ZIP");
    const size_t offset = before.rfind(std::string("PK\x05\x06", 4));
    struct stat st;
    ASSERT_EQ(stat(folder.Path("RLE.ZIP").c_str(), &st), 0);
    TailChange change;
    change.device = st.st_dev;
    change.inode = st.st_ino;
    change.kept_crc = Crc32(std::string_view(before).substr(0, offset));
    change.offset = offset;
    change.old_tail = before.substr(offset);
    change.new_tail = before.substr(offset, 20) + std::string{char(comment.size() & 0xFF),
                                                              char(comment.size() >> 8)} +
                      comment;
    const std::string journal = EncodeJournal(change);

    // Half the new tail written over the old one.
    {
      std::string torn = before;
      const std::string half = change.new_tail.substr(0, change.new_tail.size() / 2);
      torn.replace(offset, std::min(half.size(), torn.size() - offset), half);
      if (offset + half.size() > torn.size()) torn.resize(offset + half.size());
      std::filesystem::resize_file(folder.Path("RLE.ZIP"), torn.size());
      FILE* f = fopen(folder.Path("RLE.ZIP").c_str(), "r+b");
      ASSERT_NE(f, nullptr);
      fwrite(torn.data(), 1, torn.size(), f);
      fclose(f);
      folder.Write("RLE.ZIP.KVJ", journal);
      EXPECT_EQ(CommentAfterRecovery(folder), kOldComment);
      EXPECT_TRUE(folder.Read("RLE.ZIP") == before);
    }
    // The journal cut short before the archive was touched.
    for (const size_t length : {size_t{0}, size_t{10}, journal.size() / 2, journal.size() - 1}) {
      SCOPED_TRACE("journal of " + std::to_string(length) + " bytes");
      folder.Write("RLE.ZIP.KVJ", journal.substr(0, length));
      EXPECT_EQ(CommentAfterRecovery(folder), kOldComment);
      EXPECT_TRUE(folder.Read("RLE.ZIP") == before);
    }
    // A whole journal of another file (the archive was replaced since).
    {
      change.inode += 1;
      folder.Write("RLE.ZIP.KVJ", EncodeJournal(change));
      EXPECT_EQ(CommentAfterRecovery(folder), kOldComment);
      EXPECT_TRUE(folder.Read("RLE.ZIP") == before);
    }
  }
}

// Recovery comes first for every tool that opens the archive.
TEST(CommentUpdate, EveryToolRecoversBeforeItReads) {
  struct Opener {
    const char* tool;
    std::vector<std::string> args;
  };
  for (const Opener& opener : {Opener{"pkunzip", {"-v", "RLE"}}, Opener{"pkunzip", {"RLE", "B.RLE"}},
                               Opener{"pkzip", {"-z", "RLE"}}}) {
    SCOPED_TRACE(std::string(opener.tool) + " " + opener.args[0]);
    const TempFolder folder;
    MakeArchive(folder);
    const std::string comment = "A-LONGER-ONE-" + std::string(100, 'z');
    UpdateKilledAt(folder, comment, UpdateStep::kJournalSynced);
    // Half the growing tail in place: only the journal can mend it.
    const std::string zip = folder.Read("RLE.ZIP");
    const size_t offset = zip.rfind(std::string("PK\x05\x06", 4));
    const std::string half = (zip.substr(offset, 20) + char(comment.size()) + '\0' + comment)
                                 .substr(0, 70);
    FILE* f = fopen(folder.Path("RLE.ZIP").c_str(), "r+b");
    fseek(f, static_cast<long>(offset), SEEK_SET);
    fwrite(half.data(), 1, half.size(), f);
    fclose(f);
    ASSERT_TRUE(std::filesystem::exists(folder.Path("RLE.ZIP.KVJ")));
    const testing::Run run = Tool(folder.path(), opener.tool, opener.args, "C.RLE\r\n");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_FALSE(std::filesystem::exists(folder.Path("RLE.ZIP.KVJ")));
    EXPECT_EQ(Shell(folder.path(), "unzip -tq RLE.ZIP").status, 0);
    EXPECT_EQ(PythonComment(folder), opener.tool == std::string("pkzip") ? "C.RLE" : kOldComment);
  }
}

// In place, the archive stays the same file: other hard links see the new
// comment, and mode and owner stay. A file without a write bit is
// read-only for everyone, as on DOS, and is left alone.
TEST(CommentUpdate, KeepsTheFileAndRefusesAReadOnlyOne) {
  const TempFolder folder;
  MakeArchive(folder);
  ASSERT_EQ(link(folder.Path("RLE.ZIP").c_str(), folder.Path("store.zip").c_str()), 0);
  ASSERT_EQ(chmod(folder.Path("RLE.ZIP").c_str(), 0604), 0);
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown(folder.Path("RLE.ZIP").c_str(), 65534, 65534), 0);
  }
  const testing::Run run = Tool(folder.path(), "pkzip", {"-z", "RLE"}, "B.RLE\r\n");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(folder.Read("store.zip"), folder.Read("RLE.ZIP"));
  struct stat st;
  ASSERT_EQ(stat(folder.Path("RLE.ZIP").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0604u);
  EXPECT_EQ(st.st_nlink, 2u);
  if (root) {
    EXPECT_EQ(st.st_uid, 65534u);
  }
  EXPECT_EQ(PythonComment(folder), "B.RLE");

  ASSERT_EQ(chmod(folder.Path("RLE.ZIP").c_str(), 0444), 0);
  const std::string before = folder.Read("RLE.ZIP");
  const testing::Run refused = Tool(folder.path(), "pkzip", {"-z", "RLE"}, "C.RLE\r\n");
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("RLE.ZIP"), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find("Path/File access error"), std::string::npos) << refused.err;
  EXPECT_TRUE(folder.Read("RLE.ZIP") == before);
}

// The journal's name as the tools give it in messages: beside the archive's
// real path.
std::string JournalPath(const TempFolder& folder) {
  return std::filesystem::canonical(folder.path()).string() + "/RLE.ZIP.KVJ";
}

// Links to a file outside are put at the journal's name again and again
// while the comment is set: the file is never written through, whatever
// the moment; the update stops instead, naming what is in the way.
TEST(CommentUpdate, ALinkPlantedAtTheJournalsNameIsNeverWrittenThrough) {
  const TempFolder folder, outside;
  MakeArchive(folder);
  const std::string canary(5000, 'c');
  outside.Write("canary", canary);
  std::atomic<bool> done{false};
  std::thread planter([&] {
    while (!done) (void)link(outside.Path("canary").c_str(), folder.Path("RLE.ZIP.KVJ").c_str());
  });
  for (int run = 0; run < 20; ++run) {
    const testing::Run set =
        Tool(folder.path(), "pkzip", {"-z", "RLE"}, "RUN-" + std::to_string(run) + ".RLE\r\n");
    if (set.status != 0) {
      EXPECT_NE(set.err.find(JournalPath(folder)), std::string::npos) << set.err;
    }
  }
  done = true;
  planter.join();
  EXPECT_TRUE(outside.Read("canary") == canary) << "written through the link";
  EXPECT_EQ(Shell(folder.path(), "unzip -tq RLE.ZIP").status, 0);
  PythonComment(folder);
}

// An update through a second name of the archive, cut short at any step,
// leaves its journal beside that name. Updates through the first name go on;
// opening the second one afterwards must keep the latest comment.
TEST(CommentUpdate, AJournalBesideAnotherNameNeverUndoesALaterUpdate) {
  const std::vector<std::vector<std::string>> laters = {
      {"C.RLE"}, {"C.RLE", "SOME-OTHER.RLE"}, {"A-LONGER-ONE-THAN-BEFORE.RLE"}, {""}};
  for (const Kill& kill : kKills) {
    for (const std::vector<std::string>& later : laters) {
      SCOPED_TRACE(std::string(kill.name) + ", then " + later.back());
      const TempFolder folder;
      MakeArchive(folder);
      ASSERT_EQ(link(folder.Path("RLE.ZIP").c_str(), folder.Path("SNAP.ZIP").c_str()), 0);
      UpdateKilledAt(folder, "B.RLE", kill.step, "SNAP.ZIP");
      for (const std::string& comment : later) {
        ASSERT_EQ(Tool(folder.path(), "pkzip", {"-z", "RLE"}, comment + "\r\n").status, 0);
      }
      const testing::Run list = Tool(folder.path(), "pkunzip", {"-v", "SNAP"});
      EXPECT_EQ(list.status, 0) << list.err;
      EXPECT_FALSE(std::filesystem::exists(folder.Path("SNAP.ZIP.KVJ")));
      EXPECT_EQ(PythonComment(folder), later.back());
    }
  }
}

// The archive's end record with no comment, as a journal would hold it.
std::string EndRecordOf(const std::string& zip) {
  std::string record = zip.substr(zip.rfind(std::string("PK\x05\x06", 4)), 20);
  return record + std::string(2, '\0');
}

// Whatever stands at the journal's name and is not a journal this archive
// can take is left as it is, and so is the archive: reading goes on and says
// what is in the way, an update stops there.
TEST(CommentUpdate, WhatCannotBeAppliedIsLeftAndReadingGoesOn) {
  struct Case {
    const char* name;
    std::function<void(const TempFolder& folder, const TempFolder& outside)> plant;
  };
  const auto forged = [](const TempFolder& folder, uint64_t offset, const std::string& old_tail,
                         const std::string& new_tail) {
    struct stat st;
    ASSERT_EQ(stat(folder.Path("RLE.ZIP").c_str(), &st), 0);
    TailChange change;
    change.device = st.st_dev;
    change.inode = st.st_ino;
    change.offset = offset;
    change.kept_crc = Crc32(folder.Read("RLE.ZIP").substr(0, offset));
    change.old_tail = old_tail;
    change.new_tail = new_tail;
    folder.Write("RLE.ZIP.KVJ", EncodeJournal(change));
  };
  const Case cases[] = {
      {"a folder", [](const TempFolder& f, const TempFolder&) { f.MakeFolder("RLE.ZIP.KVJ"); }},
      {"a symbolic link",
       [](const TempFolder& f, const TempFolder& o) {
         ASSERT_EQ(symlink(o.Path("canary").c_str(), f.Path("RLE.ZIP.KVJ").c_str()), 0);
       }},
      {"a second name of a file outside",
       [](const TempFolder& f, const TempFolder& o) {
         ASSERT_EQ(link(o.Path("canary").c_str(), f.Path("RLE.ZIP.KVJ").c_str()), 0);
       }},
      {"a user's file",
       [](const TempFolder& f, const TempFolder&) { f.Write("RLE.ZIP.KVJ", "my notes\n"); }},
      {"a journal with the offset 0 and the whole archive as its new tail",
       [&](const TempFolder& f, const TempFolder&) {
         const std::string zip = f.Read("RLE.ZIP");
         forged(f, 0, EndRecordOf(zip), zip);
       }},
      {"a journal with a 65,557-byte old tail",
       [&](const TempFolder& f, const TempFolder&) {
         const std::string zip = f.Read("RLE.ZIP");
         forged(f, 0, EndRecordOf(zip) + std::string(65535, 'x'), EndRecordOf(zip));
       }},
      {"a journal with the bytes in front of the tail changed",
       [&](const TempFolder& f, const TempFolder&) {
         const std::string zip = f.Read("RLE.ZIP");
         const size_t offset = zip.rfind(std::string("PK\x05\x06", 4));
         forged(f, offset, EndRecordOf(zip) + "X", EndRecordOf(zip));
         std::string changed = zip;
         changed[offset - 1] ^= 1;
         f.Write("RLE.ZIP", changed);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TempFolder folder, outside;
    MakeArchive(folder);
    outside.Write("canary", "outside");
    c.plant(folder, outside);
    const std::string zip = folder.Read("RLE.ZIP");
    const auto kind = std::filesystem::symlink_status(folder.Path("RLE.ZIP.KVJ")).type();
    const auto planted = [&] {
      return kind == std::filesystem::file_type::directory ? "" : folder.Read("RLE.ZIP.KVJ");
    };
    const std::string planted_before = planted();

    const testing::Run list = Tool(folder.path(), "pkunzip", {"-v", "RLE"});
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_NE(list.out.find(kOldComment), std::string::npos) << list.out;
    EXPECT_NE(list.err.find(JournalPath(folder) + " is in the way"), std::string::npos)
        << list.err;
    const testing::Run set = Tool(folder.path(), "pkzip", {"-z", "RLE"}, "C.RLE\r\n");
    EXPECT_EQ(set.status, 1);
    EXPECT_NE(set.err.find(JournalPath(folder) + " is in the way"), std::string::npos) << set.err;

    EXPECT_TRUE(folder.Read("RLE.ZIP") == zip);
    EXPECT_EQ(std::filesystem::symlink_status(folder.Path("RLE.ZIP.KVJ")).type(), kind);
    EXPECT_TRUE(planted() == planted_before);
    EXPECT_EQ(outside.Read("canary"), "outside");
  }
}

// A journal beside an archive that is read-only now: one that calls for no
// write only goes; one that would write is left, and the archive is read as
// it stands.
TEST(CommentUpdate, AJournalBesideAReadOnlyArchiveDoesNotStopReading) {
  struct Case {
    UpdateStep step;
    const char* comment;  // read afterwards
  };
  for (const Case& c : {Case{UpdateStep::kJournalSynced, kOldComment},
                        Case{UpdateStep::kTailSynced, "B.RLE"}}) {
    const TempFolder folder;
    MakeArchive(folder);
    UpdateKilledAt(folder, "B.RLE", c.step);
    ASSERT_TRUE(std::filesystem::exists(folder.Path("RLE.ZIP.KVJ")));
    ASSERT_EQ(chmod(folder.Path("RLE.ZIP").c_str(), 0444), 0);
    EXPECT_EQ(CommentAfterRecovery(folder), c.comment);
  }
  // The old tail to put back over a cut-short one.
  const TempFolder folder;
  MakeArchive(folder);
  UpdateKilledAt(folder, "B.RLE", UpdateStep::kJournalSynced);
  std::string zip = folder.Read("RLE.ZIP");
  zip.replace(zip.rfind(std::string("PK\x05\x06", 4)) + 20, 4, std::string("\x05\0B.", 4));
  folder.Write("RLE.ZIP", zip);
  const std::string journal = folder.Read("RLE.ZIP.KVJ");
  ASSERT_EQ(chmod(folder.Path("RLE.ZIP").c_str(), 0444), 0);
  const testing::Run list = Tool(folder.path(), "pkunzip", {"-v", "RLE"});
  EXPECT_EQ(list.status, 0) << list.err;
  EXPECT_NE(list.err.find(JournalPath(folder) + " is in the way"), std::string::npos) << list.err;
  EXPECT_TRUE(folder.Read("RLE.ZIP.KVJ") == journal);
  EXPECT_TRUE(folder.Read("RLE.ZIP") == zip);
}

}  // namespace
}  // namespace kavrin
