#include "dialogue/report_sites.h"

#include <array>
#include <utility>

namespace talvik {

namespace {

struct SiteEntry {
  ReportSite site;
  FailureLocation location;
};

// Every failure inside a writer operation carries the writer's stage,
// whichever stage called it; the close of the finish step is one of them.
constexpr std::array kSites = {
    SiteEntry{ReportSite::kStartUpScreen, {kStageStartUp, 0x1F3A0042}},
    SiteEntry{ReportSite::kNamePrompt, {kStageNamePrompt, 0x1F3A01B6}},
    SiteEntry{ReportSite::kOverwriteQuestion, {kStageExistenceTest, 0x1F3A0218}},
    SiteEntry{ReportSite::kTitlePrompt, {kStageGridEntry, 0x1F3A02C4}},
    SiteEntry{ReportSite::kCodePrompt, {kStageGridEntry, 0x1F3A02F0}},
    SiteEntry{ReportSite::kExtentPrompt, {kStageGridEntry, 0x1F3A0356}},
    SiteEntry{ReportSite::kExtentConversion, {kStageGridEntry, 0x1F3A03A2}},
    SiteEntry{ReportSite::kExtentDivision, {kStageGridEntry, 0x1F3A041E}},
    SiteEntry{ReportSite::kContinueQuestion, {kStageGridEntry, 0x1F3A0474}},
    SiteEntry{ReportSite::kGeneration, {kStageWriter, 0x2B1C0D90}},
    SiteEntry{ReportSite::kFinalClose, {kStageWriter, 0x2B1C0F12}},
    SiteEntry{ReportSite::kUnforeseen, {kStageProgramEnd, 0x1F3A0FF0}},
};

}  // namespace

FailureLocation reportLocation(ReportSite site) {
  for (const SiteEntry& entry : kSites) {
    if (entry.site == site) return entry.location;
  }
  return {};  // unreachable: every site has an entry
}

}  // namespace talvik
