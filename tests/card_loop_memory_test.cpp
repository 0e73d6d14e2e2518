// A card loop that runs all day, on simulated time: its reads go to the journal as they come
// and are not kept, so the memory in use stays flat however many cards it reads, and every
// line stays within the journal's bound.
#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/main_form.h"
#include "platform/journal_file.h"
#include "tests/support/fake_module_backend.h"
#include "tests/support/module_contents.h"
#include "tests/support/program_parts.h"
#include "tests/support/recording_controls.h"
#include "tests/support/virtual_clock.h"

namespace korvel {
namespace {

constexpr int kReads = 10000;
// Where the count of heap bytes in use is taken first: the loop, the journal's files and the
// allocator have settled by then.
constexpr int kSettled = 1000;
// Far less than the reads would take if any part of each were kept (a card's id and time
// alone are some 100 bytes, a million in all).
constexpr std::size_t kMostGrowth = 64 << 10;

std::size_t HeapInUse() {
  return mallinfo2().uordblks;
}

TEST(CardLoopMemory, TenThousandReadsKeepMemoryFlatAndEveryLineWithinTheBound) {
  test::TempDir dir;
  auto beeps = std::make_shared<std::vector<test::ToneCall>>();
  ProgramParts parts = test::TestParts(dir, beeps);
  parts.face = "window";
  test::FakeModuleBackend& ports = test::UseFakePorts(parts);
  ports.recordWire = false;
  static_cast<test::VirtualClock&>(*parts.clock).recordSleeps = false;
  Program program(std::move(parts));
  test::RecordingControls view;
  program.link().SetMessagePump([&view] { view.ProcessMessages(); });
  MainForm form(program, view);
  ports.AddModule(3, test::ContentWithCard("0A1B2C3D"));
  form.btnScanClick();
  ASSERT_TRUE(program.ModuleReady);

  std::size_t settled = 0;
  std::size_t highest = 0;
  view.onPump = [&] {
    if (view.flashes < kSettled || view.flashing)
      return;
    if (settled == 0)
      settled = HeapInUse();
    highest = std::max(highest, HeapInUse());
    if (view.flashes == kReads)
      form.btnReadCardClick();
  };
  form.btnReadCardClick();

  ASSERT_EQ(view.flashes, kReads);
  EXPECT_LT(highest - settled, kMostGrowth) << "from " << settled << " bytes to " << highest;
  JournalReader journal(program.journalFolder());
  int cards = 0;
  std::size_t longest = 0;
  std::size_t lines = 0;
  while (const auto line = journal.Next()) {
    ++lines;
    longest = std::max(longest, line->size() + 1);
    cards += line->find(R"("outcome":"card")") != std::string_view::npos ? 1 : 0;
  }
  EXPECT_EQ(journal.problem(), "");
  EXPECT_EQ(cards, kReads);
  EXPECT_EQ(lines, static_cast<std::size_t>(kReads) + 3);  // the scan, the start, the end
  EXPECT_LE(longest, kJournalLineBound);
}

}  // namespace
}  // namespace korvel
