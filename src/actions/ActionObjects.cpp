// Object and media actions: play, stop, pause, toggleplay, show, hide,
// toggleshow, moveto, sizeto, changecontents and setcharacterpose on media,
// mute and unmute, stepprogress and setprogress.
#include <algorithm>
#include <climits>
#include <cstdlib>

#include "actions/ActionExecutor.h"
#include "model/BaseObject.h"
#include "model/Plate.h"
#include "model/TitleData.h"
#include "model/Variable.h"
#include "objects/ActionItem.h"
#include "objects/CWObject.h"

namespace {

// The leading decimal integer of a text (0 when there is none).
int LeadingNumber(const WString& text) {
  // Skips blanks, takes one sign and then digits until something else comes: " -12.7px" gives -12
  // and "abc" gives 0. At most 12 characters are kept, sign included, so the 64-bit conversion
  // cannot overflow before the clamp: "99999999999" becomes INT_MAX.
  std::string digits;
  int i = 0;
  while (i < text.GetLength() && (text.GetAt(i) == u' ' || text.GetAt(i) == u'\t')) ++i;
  if (i < text.GetLength() && (text.GetAt(i) == u'-' || text.GetAt(i) == u'+')) digits += char(text.GetAt(i++));
  while (i < text.GetLength() && text.GetAt(i) >= u'0' && text.GetAt(i) <= u'9' && digits.size() < 12)
    digits += char(text.GetAt(i++));
  long long value = std::strtoll(digits.c_str(), nullptr, 10);
  return int(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// The value of the item's variable when the title still knows it.
bool KnownVariableValue(CTitleData* title, CVariable* variable, WString* value) {
  // On false `value` is left as it was, so callers that share one string between x and y must go
  // by the result. The pointer value -1 is a marker and must not be dereferenced.
  if (!title || !variable || variable == reinterpret_cast<CVariable*>(-1)) return false;
  // The title has to confirm the pointer before GetValue is called on it.
  if (!title->IsKnownVariable(variable, false)) return false;
  *value = variable->GetValue();
  return true;
}

// Groups, forms and radio groups stand for their members in both kinds of action. A question or
// question group does so for show and hide, while play, stop and pause do not reach into it.
bool IsGroupForMembers(const CBaseObject* object, bool forShow) {
  ObjectTypeTag tag = object->GetType();
  if (tag == TAG_OGRP || tag == TAG_FORM || tag == TAG_RGRP) return true;
  return forShow && (tag == TAG_TRQG || tag == TAG_OQST);
}

// The windows a play or show item acts on: the target's own, or those of the
// members of a group.
void CollectWindows(IActionPageWindow* page, CBaseObject* object, bool forShow, std::vector<IActionObjectWindow*>& out,
                    int depth = 0) {
  // Ends the recursion on very deep nesting or on child lists that lead back to themselves; levels
  // 0 to 64 are searched.
  if (depth > 64) return;
  // An object with a window of its own stands for itself and its children are not visited, so they
  // are not acted on a second time.
  if (IActionObjectWindow* window = page->FindObjectWindow(object)) {
    out.push_back(window);
    return;
  }
  if (!IsGroupForMembers(object, forShow)) return;
  for (CBaseObject* child : object->GetChildren()) CollectWindows(page, child, forShow, out, depth + 1);
}

// Where an object stands now: its run-time place once an action moved it.
POINT CurrentPosition(CCWObject* object, CPlate* page) {
  POINT pt{};
  // The run-time coordinates count once m_bMoved is set; until then the object's position is asked
  // for on the given page.
  if (object->m_bMoved) return POINT{object->m_nRuntimeX, object->m_nRuntimeY};
  object->GetPosition(&pt, page);
  return pt;
}

// Moves an object at run time; the stored place in the title stays.
void MoveObject(IActionPageWindow* page, CCWObject* object, int x, int y, bool animate, const CActionItem& item) {
  // With a window the new place goes to the window; without one it is noted on the object, where
  // CurrentPosition finds it. The animation settings have to be in place before MoveTo starts.
  if (IActionObjectWindow* window = page->FindObjectWindow(object)) {
    if (animate) window->SetAnimation(item.m_nSpeed, item.m_nEffect);
    window->MoveTo(x, y, animate);
  } else {
    object->m_nRuntimeX = x;
    object->m_nRuntimeY = y;
  }
  object->m_bMoved = 1;
}

}  // namespace

void CActionExecutor::RunWindowOp(Run& run) {
  if (!IsRealObject(run.target)) return;
  const int kind = run.item->m_nKind;
  const bool show = kind == ACTION_SHOW || kind == ACTION_HIDE || kind == ACTION_TOGGLESHOW;
  std::vector<IActionObjectWindow*> windows;
  // All windows are gathered before the first is acted on, so playing or showing one does not
  // happen in the middle of walking the group's children.
  CollectWindows(run.page, run.target, show, windows);
  for (IActionObjectWindow* window : windows) {
    switch (kind) {
      case ACTION_PLAY:
        window->Play();
        break;
      case ACTION_STOP:
        window->Stop();
        break;
      case ACTION_PAUSE:
        window->Pause();
        break;
      // Toggling is decided for each window by itself: in a group with one member playing and one
      // paused, the two change places.
      case ACTION_TOGGLEPLAY:
        if (window->IsPlaying()) window->Pause();
        else window->Play();
        break;
      case ACTION_SHOW:
        window->Show();
        break;
      case ACTION_HIDE:
        window->Hide();
        break;
      case ACTION_TOGGLESHOW:
        if (window->IsVisible()) window->Hide();
        else window->Show();
        break;
      default:
        break;
    }
  }
}

void CActionExecutor::RunMoveSize(Run& run) {
  CActionItem& item = *run.item;
  if (!IsRealObject(run.target)) return;
  // Speeds up to 10 animate the change; a greater value makes it happen at once.
  const bool animate = item.m_nSpeed <= 10;
  WString value;
  if (item.m_nKind == ACTION_MOVETO) {
    // A random expression is evaluated anew on each run and its result replaces the stored
    // parameter. It is thus the fallback when no known variable supplies the coordinate.
    if (!item.m_strRandom1.IsEmpty()) item.m_nParam1 = LeadingNumber(EvalRandExpression(item.m_strRandom1));
    if (!item.m_strRandom2.IsEmpty()) item.m_nParam2 = LeadingNumber(EvalRandExpression(item.m_strRandom2));
    CVariable* yVariable = item.m_pSubTargetVariable;
    CPlate* current = run.page->GetPage();
    if (run.target->GetType() == TAG_CWOB) {
      // Each coordinate picks its source separately, so x may come from a variable while y comes
      // from the stored parameter.
      int x = KnownVariableValue(m_title, item.m_pTargetVariable, &value) ? LeadingNumber(value) : item.m_nParam1;
      int y = KnownVariableValue(m_title, yVariable, &value) ? LeadingNumber(value) : item.m_nParam2;
      MoveObject(run.page, static_cast<CCWObject*>(run.target), x, y, animate, item);
    } else if (run.target->GetType() == TAG_OGRP) {
      // The group's origin is the top-left corner over its children.
      long long left = LLONG_MAX, top = LLONG_MAX;
      std::vector<CCWObject*> members;
      for (CBaseObject* child : run.target->GetChildren()) {
        // Children of other kinds, nested groups among them, neither count for the origin nor move
        // with the group.
        if (child->GetType() != TAG_CWOB) continue;
        auto* object = static_cast<CCWObject*>(child);
        const POINT pt = CurrentPosition(object, current);
        left = std::min<long long>(left, pt.x);
        top = std::min<long long>(top, pt.y);
        members.push_back(object);
      }
      // Without members `left` and `top` still hold LLONG_MAX, and no offset can be worked out
      // from them.
      if (members.empty()) return;
      if (KnownVariableValue(m_title, item.m_pTargetVariable, &value)) item.m_nParam1 = LeadingNumber(value);
      if (KnownVariableValue(m_title, yVariable, &value)) item.m_nParam2 = LeadingNumber(value);
      // One offset for all members keeps their arrangement. Members at (10,20) and (50,5) have the
      // origin (10,5); moving the group to (100,100) gives the offset (90,95) and the places
      // (100,115) and (140,100).
      long long dx = item.m_nParam1 - left, dy = item.m_nParam2 - top;
      for (CCWObject* object : members) {
        const POINT pt = CurrentPosition(object, current);
        // The sum is made in 64 bits and clamped, so a far target ends at the limit of int instead
        // of wrapping round.
        int x = int(std::clamp<long long>(pt.x + dx, INT_MIN, INT_MAX));
        int y = int(std::clamp<long long>(pt.y + dy, INT_MIN, INT_MAX));
        MoveObject(run.page, object, x, y, animate, item);
      }
    }
    return;
  }
  // sizeto: a content object with a window.
  if (run.target->GetType() != TAG_CWOB) return;
  IActionObjectWindow* window = run.page->FindObjectWindow(run.target);
  if (!window) return;
  RECT rect{};
  // Percentages are taken from the window's present size, not from the size stored in the title,
  // so a second run starts from what the first one left.
  window->GetRect(&rect);
  const long long w = rect.right - rect.left, h = rect.bottom - rect.top;
  int width, height;
  if (item.m_nItemFlags & ITEMFLAG_USEPERCENTAGE) {
    int percent;
    // The percentage comes from a variable, else from a random expression, else from the text
    // itself. At 150, a window of 200 by 80 becomes 300 by 120.
    CVariable* variable = FindVariable(m_title, item.m_pTargetVariable, item.m_strTargetString);
    if (variable) percent = LeadingNumber(variable->GetValue());
    else if (IsRandText(item.m_strTargetString)) percent = LeadingNumber(EvalRandExpression(item.m_strTargetString));
    else percent = LeadingNumber(item.m_strTargetString);
    // Clamped while still a double, because converting an out-of-range double to int is undefined.
    width = int(std::clamp<double>(percent / 100.0 * double(w), INT_MIN, INT_MAX));
    height = int(std::clamp<double>(percent / 100.0 * double(h), INT_MIN, INT_MAX));
  } else {
    // The target variable gives the width and the sub-target variable the height, each with the
    // same order of fallback: known variable, random expression, stored parameter.
    if (KnownVariableValue(m_title, item.m_pTargetVariable, &value)) width = LeadingNumber(value);
    else if (!item.m_strRandom1.IsEmpty()) width = LeadingNumber(EvalRandExpression(item.m_strRandom1));
    else width = item.m_nParam1;
    if (KnownVariableValue(m_title, item.m_pSubTargetVariable, &value)) height = LeadingNumber(value);
    else if (!item.m_strRandom2.IsEmpty()) height = LeadingNumber(EvalRandExpression(item.m_strRandom2));
    else height = item.m_nParam2;
  }
  // The item keeps the final size in pixels, also when it was given as a percentage.
  item.m_nParam1 = width;
  item.m_nParam2 = height;
  if (animate) window->SetAnimation(item.m_nSpeed, item.m_nEffect);
  window->SizeTo(width, height, animate);
  // The mark is set here for an immediate change; an animated one leaves it as it is.
  if (!animate) static_cast<CCWObject*>(run.target)->m_bResized = 1;
}

void CActionExecutor::RunChangeContents(Run& run) {
  CActionItem& item = *run.item;
  if (!IsRealObject(run.target)) return;
  CRes* resource = item.m_pTargetResource;
  // Once the target can take a resource and the item has one, the action ends here, even if the
  // target has no window on this page. Other cases are treated as a change of value.
  if (CActionItem::CanChangeContents(run.target) && resource && resource != reinterpret_cast<CRes*>(-1)) {
    if (IActionObjectWindow* window = run.page->FindObjectWindow(run.target)) {
      if (item.m_nKind == ACTION_SETCHARACTERPOSE) window->SetCharacterPose(resource, true);
      else window->ChangeContents(resource);
    }
    return;
  }
  RunChangeValue(run);
}

void CActionExecutor::RunFlashCommand(Run& run) {
  // Flash movies have no runtime here: of the commands, play, stop and pause
  // reach an animation window (a GIF animation plays, stops and pauses); the
  // frame, label, variable and function commands find no movie.
  if (!IsRealObject(run.target) || run.target->GetType() != TAG_CWOB ||
      static_cast<CCWObject*>(run.target)->m_nContentKind != CONTENT_ANIMIMAGE)
    return;
  IActionObjectWindow* window = run.page->FindObjectWindow(run.target);
  if (!window) return;
  // The target is known to be an animated image with a window by now, so the three commands map
  // directly onto the window's own methods. Other commands fall to the default and do nothing.
  switch (run.item->m_nCommand) {
    case FLASHCMD_PLAY:
      window->Play();
      break;
    case FLASHCMD_STOP:
      window->Stop();
      break;
    case FLASHCMD_PAUSE:
      window->Pause();
      break;
    default:
      break;
  }
}

void CActionExecutor::RunMute(Run& run, bool mute) {
  // Looks at the direct children of a page or title root, so media inside a group is not reached.
  // A null container is passed over, which lets the caller hand in GetPage() unchecked.
  auto muteChildren = [&](CBaseObject* container) {
    if (!container) return;
    for (CBaseObject* child : container->GetChildren()) {
      if (child->GetType() != TAG_CWOB) continue;
      int kind = static_cast<CCWObject*>(child)->m_nContentKind;
      if (kind != CONTENT_AUDIO && kind != CONTENT_VIDEO) continue;
      // Audio or video without a window on this page is left alone, as the mute state is held by
      // the window.
      if (IActionObjectWindow* window = run.page->FindObjectWindow(child)) window->SetMute(mute);
    }
  };
  // Media on the page comes first, then media that belongs directly to the title root.
  muteChildren(run.page->GetPage());
  // The media objects of the model keep no mute state to store for later
  // pages.
  if (m_title) muteChildren(m_title->m_pRoot);
}

void CActionExecutor::RunProgress(Run& run) {
  CActionItem& item = *run.item;
  if (!IsRealObject(run.target) || run.target->GetType() != TAG_CWOB ||
      static_cast<CCWObject*>(run.target)->m_nContentKind != CONTENT_PROGRESSBAR)
    return;
  IActionObjectWindow* window = run.page->FindObjectWindow(run.target);
  if (!window) return;
  // A step needs no value, so it leaves before any variable or random expression is read.
  if (item.m_nKind == ACTION_STEPPROGRESS) {
    window->StepProgress();
    return;
  }
  WString value;
  // A known variable wins over a random expression, and the result replaces the stored parameter,
  // which is what is used when neither is there.
  if (KnownVariableValue(m_title, item.m_pTargetVariable, &value)) item.m_nParam1 = LeadingNumber(value);
  else if (!item.m_strRandom1.IsEmpty()) item.m_nParam1 = LeadingNumber(EvalRandExpression(item.m_strRandom1));
  window->SetProgress(item.m_nParam1);
}
