// kavrin-logo check: every member of RLE.ZIP as a logo WIN.COM can show.

#include "logo/logo_archive.h"
#include "logo/logo_command.h"
#include "logo/logo_commands.h"

namespace kavrin {

int RunCheck(const LogoContext& context, const Invocation& invocation) {
  const LogoArchive archive(invocation.installation);
  const uint64_t budget = BudgetOf(invocation);
  int faults = 0;
  int logos = 0;
  for (size_t i = 0; i < archive.members().size(); ++i) {
    const MemberEntry& m = archive.members()[i];
    const MemberVerdict& verdict = archive.view().members[i];
    if (verdict.place == MemberVerdict::Place::kIgnored) {
      context.out << m.name << ": " << verdict.reason << "\n";
      continue;
    }
    ++logos;
    std::vector<std::string> problems;
    if (const std::string fault = archive.Fault(i, budget); !fault.empty()) problems.push_back(fault);
    if (const std::string over = OverBudget(m.size, budget); !over.empty()) problems.push_back(over);
    // Too large for kavrin is said by the budget already.
    if (verdict.place == MemberVerdict::Place::kLeftOut && m.size <= budget) {
      problems.push_back(verdict.reason);
    }
    if (problems.empty()) {
      context.out << m.name << ": ok, " << Thousands(m.size) << " bytes\n";
      continue;
    }
    ++faults;
    context.out << m.name << ":";
    for (size_t p = 0; p < problems.size(); ++p) context.out << (p ? ";" : "") << " " << problems[p];
    context.out << "\n";
  }
  // With nothing in the rotation every run stops at once: a fault too.
  const bool empty = archive.view().rotation.count() == 0;
  context.out << logos << (logos == 1 ? " logo" : " logos") << " checked against a budget of "
              << Thousands(budget) << " bytes: "
              << (faults == 0 ? empty ? "none in the rotation" : "all good"
                              : std::to_string(faults) + " with faults")
              << "\n";
  if (empty) {
    context.out << "The rotation is empty: the next kavrin run finds no picture it can take "
                   "(\"No RLE's found\").\n";
  }
  return faults == 0 && !empty ? kExitOk : kExitFailed;
}

}  // namespace kavrin
