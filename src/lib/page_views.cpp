#include "page_views.h"

#include <cstdio>

#include "app_info.h"
#include "web_rules.h"

namespace qorvane {

NavigationDecision decideNavigation(std::string_view origin, std::string_view uri, NavigationKind kind, PageView view) {
  NavigationDecision decision;
  decision.allow = isAllowedNavigationOn(origin, uri);
  decision.refreshDurableScript =
      decision.allow && kind == NavigationKind::Load && view == PageView::Main && isOriginRequest(origin, uri);
  return decision;
}

NavigationDecision decideNavigation(std::string_view uri, NavigationKind kind, PageView view) {
  return decideNavigation(privateOrigin(), uri, kind, view);
}

std::optional<RestartLimit::Clock::duration> CrashReloads::processDied(bool endedByProgram, bool programEnding,
                                                                       RestartLimit::Clock::time_point now) {
  if (endedByProgram || programEnding || pending_) return std::nullopt;
  pending_ = true;
  return limit_.delayBeforeRestart(now);
}

bool CrashReloads::reloadDue(bool programEnding) {
  if (!pending_) return false;
  pending_ = false;
  return !programEnding;
}

std::string pageBackgroundHex() {
  char hex[8];
  std::snprintf(hex, sizeof hex, "#%02X%02X%02X", kBackgroundRgb[0], kBackgroundRgb[1], kBackgroundRgb[2]);
  return hex;
}

std::string mainPageBackgroundStyle() { return "html{background:" + pageBackgroundHex() + "!important}"; }

}  // namespace qorvane
