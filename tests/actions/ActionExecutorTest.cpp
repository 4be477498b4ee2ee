// The action executor over stand-in windows: queueing, the then/else choice,
// the group runner, and what each kind does to the page a learner sees.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>

#include "ActionExecutorFakes.h"
#include "ActionsFixture.h"
#include "actions/ActionExecutor.h"
#include "actions/Test.h"
#include "common/Browser.h"
#include "model/AppCommon.h"
#include "objects/ObjFormBase.h"
#include "objects/ObjFormFields.h"
#include "objects/ObjFormRadioGroup.h"
#include "objects/ObjGroup.h"
#include "objects/ObjTestTimer.h"
#include "objects/QuestionObject.h"
#include "platform/host/HeadlessHost.h"

namespace {

// An empty list gives an empty string, so a check for a missing call fails as a plain comparison
// instead of reading back() of an empty vector.
std::string Last(const std::vector<std::string>& calls) { return calls.empty() ? std::string() : calls.back(); }

// An object window whose operations run a hook first (a nested message loop,
// a failure).
struct HookWindow : FakeObjectWindow {
  using FakeObjectWindow::FakeObjectWindow;
  // The hook runs before the base window records the call. A hook that throws therefore leaves no
  // "show" in calls, and records that a hook hands over arrive while the show is still unfinished.
  int Show() override {
    if (onShow) onShow();
    return FakeObjectWindow::Show();
  }
  // Left empty, the window behaves like the plain fake. Once set it stays for the rest of the test
  // and runs again on each later show of this window.
  std::function<void()> onShow;
};

// Joins one executor to a fake view and a fake page window that shows page_, whose button and text
// have windows recording their calls. A test wraps an item in a record, hands it to the executor
// and then reads the recorded calls, the message boxes or the opened addresses. The page window is
// given plain pointers to the object windows; the fixture owns them.
class Executor : public ActionsTest {
 protected:
  void SetUp() override {
    ActionsTest::SetUp();
    app_.LoadDefaultMessages();
    page2_ = new CPlate(&title_, nullptr, TAG_PAGE, u"Second");
    page2_->m_nId = 5;
    title_.m_pRoot->AppendChild(page2_);
    title_.m_pageList = {page_, page2_};
    pageWindow_.page = page_;
    view_.pageWindow = &pageWindow_;
    buttonWindow_ = std::make_unique<HookWindow>(button_);
    textWindow_ = std::make_unique<FakeObjectWindow>(text_);
    pageWindow_.Add(buttonWindow_.get());
    pageWindow_.Add(textWindow_.get());
    // Addresses the executor opens are collected in opened_ and no browser starts. Returning true
    // reports the opening as a success.
    SetBrowserOpener([this](const std::string& arg) {
      opened_.push_back(arg);
      return true;
    });
  }
  void TearDown() override {
    // The opener holds a lambda that captured this fixture, so it has to be taken out before the
    // fixture goes.
    SetBrowserOpener(nullptr);
    // The queue belongs to the class and not to executor_, so it outlives the fixture. A record
    // left by a test that stopped early would otherwise reach the next test, still pointing at
    // objects of this one.
    CActionExecutor::ClearQueue();
    ActionsTest::TearDown();
  }

  // Returns a heap record that no test deletes: it is given up to OnRunAction. The items are
  // copied, so one CActionItem can serve several records, and assigning to its fields later leaves
  // a queued record as it was.
  RunActionRecord* Record(const CActionItem& then, const CActionItem* otherwise = nullptr,
                          CBaseObject* source = nullptr) {
    auto* record = new RunActionRecord;
    record->thenItem = std::make_unique<CActionItem>(then);
    if (otherwise) record->elseItem = std::make_unique<CActionItem>(*otherwise);
    record->source = source;
    return record;
  }
  // Called with a kind alone it gives an object target with a null object, which the tests use for
  // kinds that need no target, such as mailto or submittest.
  CActionItem Item(int kind, CBaseObject* target = nullptr, int targetKind = TARGET_OBJECT) {
    CActionItem item;
    item.m_nKind = kind;
    item.m_nTarget = targetKind;
    item.m_pTargetObject = target;
    return item;
  }
  // When this returns, the record has run, and so have those that arrived for this view meanwhile.
  // Delayed children and posted records are the exception: they are left with view_.
  void Run(const CActionItem& item) { executor_.OnRunAction(Record(item), &pageWindow_); }
  // Holds every box since the start of the test, oldest first, because nothing here clears the
  // host. Counts must include earlier boxes, and back() is the latest one.
  std::vector<std::string> Boxes() {
    std::vector<std::string> out;
    for (auto& box : host_.MessageBoxes()) out.push_back(box.text.ToUtf8());
    return out;
  }

  host::HeadlessHost host_;
  CAppCommon app_;
  CPlate* page2_ = nullptr;
  FakePageWindow pageWindow_;
  FakeView view_;
  CActionExecutor executor_{&view_, &title_};
  std::unique_ptr<HookWindow> buttonWindow_;
  std::unique_ptr<FakeObjectWindow> textWindow_;
  std::vector<std::string> opened_;
};

TEST_F(Executor, RecordsArrivingWhileOneRunsWaitAndRunInOrder) {
  // The show of the button opens a nested loop in which two more records
  // arrive: they must run after the show has completed, oldest first.
  buttonWindow_->onShow = [&] {
    executor_.OnRunAction(Record(Item(ACTION_HIDE, text_)), &pageWindow_);
    executor_.OnRunAction(Record(Item(ACTION_SHOW, text_)), &pageWindow_);
    // Both OnRunAction calls have returned, yet neither record has touched the text window: while
    // an action runs, a new record for the same view is only queued.
    EXPECT_EQ(CActionExecutor::QueuedCount(), 2u);
    EXPECT_TRUE(textWindow_->calls.empty());
  };
  Run(Item(ACTION_SHOW, button_));
  EXPECT_EQ(buttonWindow_->calls, (std::vector<std::string>{"show"}));
  // The order is the point of this check. Taking the newest record first would give show, hide.
  EXPECT_EQ(textWindow_->calls, (std::vector<std::string>{"hide", "show"}));
  EXPECT_EQ(CActionExecutor::QueuedCount(), 0u);
  EXPECT_FALSE(executor_.IsRunningAction());
}

TEST_F(Executor, ThenElseAndFailingConditions) {
  // The condition compares variable 7 with 1, so the value 0 leads to the else item and the value
  // 1 to the then item.
  CActionItem then = ReadItem(
      "<actionitem actiontaken='hide'><conditionlist><condition varcondition='7' comparecondition='equal'>"
      "<stringcomparison>1</stringcomparison></condition></conditionlist></actionitem>");
  // The XML names no target and no resolving step runs here, so the target is set by hand.
  then.m_pTargetObject = text_;
  then.m_nTarget = TARGET_OBJECT;
  CActionItem otherwise = Item(ACTION_PLAY, text_);
  // Conditions read variables of the open title.
  app_.g_TitleData.m_variables.push_back(Var(7));
  // The variable pushed above also belongs to title_. The destructor empties the borrowed list
  // however the test is left, so that both titles do not still list the same variable at teardown.
  struct Forget {
    CTitleData& title;
    ~Forget() { title.m_variables.clear(); }
  } forget{app_.g_TitleData};

  Var(7)->SetValue(WString(u"0"));
  executor_.OnRunAction(Record(then, &otherwise), &pageWindow_);
  EXPECT_EQ(textWindow_->calls, (std::vector<std::string>{"play"}));

  Var(7)->SetValue(WString(u"1"));
  executor_.OnRunAction(Record(then, &otherwise), &pageWindow_);
  // The list still begins with the "play" of the first run, so only its last entry is compared.
  EXPECT_EQ(Last(textWindow_->calls), "hide");

  // Failing conditions and no else item: nothing runs, yet the queue drains.
  Var(7)->SetValue(WString(u"0"));
  textWindow_->calls.clear();
  // The record is handed over from inside the show, so it waits in the queue and is taken by the
  // outer run. That makes the case with nothing to run pass through the draining loop and not just
  // through a direct call.
  buttonWindow_->onShow = [&] { executor_.OnRunAction(Record(then), &pageWindow_); };
  executor_.OnRunAction(Record(Item(ACTION_SHOW, button_)), &pageWindow_);
  EXPECT_TRUE(textWindow_->calls.empty());
  EXPECT_EQ(CActionExecutor::QueuedCount(), 0u);
}

TEST_F(Executor, AFailingItemDoesNotStopTheQueue) {
  buttonWindow_->onShow = [&] {
    executor_.OnRunAction(Record(Item(ACTION_HIDE, text_)), &pageWindow_);
    // The hide is already queued when the running item fails. The exception has to end inside the
    // executor: if it came out of OnRunAction, the waiting hide would not be reached.
    throw std::runtime_error("window failed");
  };
  EXPECT_NO_THROW(Run(Item(ACTION_SHOW, button_)));
  // A running mark left behind by the exception would make each later record for this view wait
  // for an action that has already ended.
  EXPECT_FALSE(executor_.IsRunningAction());
  EXPECT_EQ(textWindow_->calls, (std::vector<std::string>{"hide"}));
}

TEST_F(Executor, ContinuingAPageChangeLoadsThePendingPageAndDrains) {
  pageWindow_.pending = page2_;
  // A record with neither a then nor an else item means that a page change is to go on: the
  // executor loads the page window's pending page instead of running an action.
  auto* continuation = new RunActionRecord;
  buttonWindow_->onShow = [&] {
    executor_.OnRunAction(continuation, &pageWindow_);
    executor_.OnRunAction(Record(Item(ACTION_HIDE, text_)), &pageWindow_);
  };
  Run(Item(ACTION_SHOW, button_));
  // The pending page is set exactly once, and the hide queued behind the continuation still runs
  // after it.
  EXPECT_EQ(pageWindow_.setPages, (std::vector<CPlate*>{page2_}));
  EXPECT_EQ(pageWindow_.page, page2_);
  EXPECT_EQ(textWindow_->calls, (std::vector<std::string>{"hide"}));
}

TEST_F(Executor, QueuedRecordsOfADestroyedPageWindowAreDropped) {
  FakePageWindow other;
  other.page = page_;
  buttonWindow_->onShow = [&] {
    executor_.OnRunAction(Record(Item(ACTION_HIDE, text_)), &other);
    executor_.OnRunAction(Record(Item(ACTION_PLAY, text_)), &pageWindow_);
    // The purge comes while both records wait. It takes out the hide meant for the other window
    // and leaves the play, so the text window sees "play" alone.
    CActionExecutor::PurgePageWindow(&other);
  };
  Run(Item(ACTION_SHOW, button_));
  EXPECT_TRUE(other.windows.empty());
  EXPECT_EQ(textWindow_->calls, (std::vector<std::string>{"play"}));
}

TEST_F(Executor, RunGroupRunsChildrenInOrderDelaysAndNeverReentersItsGroup) {
  auto* group = new CObjGroup(&title_, nullptr, u"Group");
  group->m_nId = 40;
  page_->AppendChild(group);
  // The second argument makes the group the parent, so the order of these ReadAction calls is the
  // order in which the children run.
  CAction* first = ReadAction("<action><actionitem actiontaken='hide'/></action>", group);
  first->m_thenItem.m_pTargetObject = text_;
  first->m_thenItem.m_nTarget = TARGET_OBJECT;
  CAction* second = ReadAction("<action><actionitem actiontaken='play'/></action>", group);
  // A delay turns the child into a timer of the view, named by the action's id, so this play does
  // not appear among the text window's calls. Its item needs no target here, since the timer is
  // never fired.
  second->m_nDelay = 500;
  second->m_nId = 41;
  CAction* third = ReadAction("<action><actionitem actiontaken='show'/></action>", group);
  third->m_thenItem.m_pTargetObject = text_;
  third->m_thenItem.m_nTarget = TARGET_OBJECT;
  // The group also holds an action that runs the group itself.
  CAction* again = ReadAction("<action><actionitem actiontaken='rungroup'/></action>", group);
  again->m_thenItem.m_pTargetObject = group;
  again->m_thenItem.m_nTarget = TARGET_OBJECT;

  Run(Item(ACTION_RUNGROUP, group));
  // The delayed child does not hold up the show after it, and the child that runs its own group
  // adds nothing: a second pass would append another hide and show, and a second timer.
  EXPECT_EQ(textWindow_->calls, (std::vector<std::string>{"hide", "show"}));
  EXPECT_EQ(view_.timers, (std::vector<std::pair<uint32_t, uint32_t>>{{41u, 500u}}));
  EXPECT_EQ(CActionExecutor::QueuedCount(), 0u);
}

// G1 runs G2 and G2 runs G1 (each also showing the text): the chain ends
// once each group has run, instead of queueing itself without end.
TEST_F(Executor, GroupsThatRunEachOtherEnd) {
  CObjGroup* groups[2];
  for (int i = 0; i < 2; ++i) {
    groups[i] = new CObjGroup(&title_, nullptr, i ? u"G2" : u"G1");
    groups[i]->m_nId = 50 + i;
    page_->AppendChild(groups[i]);
  }
  // A second loop is needed because each group's action points at the other group, so both must
  // exist first. The index 1 - i gives 1 for 0 and 0 for 1.
  for (int i = 0; i < 2; ++i) {
    CAction* show = ReadAction("<action><actionitem actiontaken='show'/></action>", groups[i]);
    show->m_thenItem.m_pTargetObject = text_;
    show->m_thenItem.m_nTarget = TARGET_OBJECT;
    CAction* other = ReadAction("<action><actionitem actiontaken='rungroup'/></action>", groups[i]);
    other->m_thenItem.m_pTargetObject = groups[1 - i];
    other->m_thenItem.m_nTarget = TARGET_OBJECT;
  }
  Run(Item(ACTION_RUNGROUP, groups[0]));
  // G1 shows the text and runs G2, which shows it again and asks for G1. That last request is
  // dropped, because G1 has already run in this chain, which leaves two shows.
  EXPECT_EQ(textWindow_->calls, (std::vector<std::string>{"show", "show"}));
  EXPECT_EQ(CActionExecutor::QueuedCount(), 0u);
  EXPECT_FALSE(executor_.IsRunningAction());
}

// Eighteen groups, each showing the text and running the next one twice: no
// group runs itself, yet the run would take 2^18 records. It stops at the
// limit with one message, and the next run is whole again.
TEST_F(Executor, GroupsThatFanOutStopAtTheLimitOfOneRun) {
  // Without a limit, group i would run 2^i times: 1 for the first, 2 for the second, up to 2^17
  // for the last. That makes 2^18 - 1 = 262143 shows in all.
  constexpr int kLevels = 18;
  std::vector<CObjGroup*> groups;
  for (int i = 0; i < kLevels; ++i) {
    groups.push_back(new CObjGroup(&title_, nullptr, u"G"));
    groups.back()->m_nId = 100 + i;
    page_->AppendChild(groups.back());
  }
  for (int i = 0; i < kLevels; ++i) {
    CAction* show = ReadAction("<action><actionitem actiontaken='show'/></action>", groups[size_t(i)]);
    show->m_thenItem.m_pTargetObject = text_;
    show->m_thenItem.m_nTarget = TARGET_OBJECT;
    // The last group has no next one: at i = 17 the test 18 < 18 fails, so it holds only its show.
    for (int twice = 0; twice < 2 && i + 1 < kLevels; ++twice) {
      CAction* next = ReadAction("<action><actionitem actiontaken='rungroup'/></action>", groups[size_t(i)]);
      next->m_thenItem.m_pTargetObject = groups[size_t(i) + 1];
      next->m_thenItem.m_nTarget = TARGET_OBJECT;
    }
  }
  Run(Item(ACTION_RUNGROUP, groups[0]));
  const size_t shown = textWindow_->calls.size();
  // The exact count is left open. Records that run groups use up the limit too, so the shows stay
  // below it, and a tenth is a loose floor proving that the run got well under way before it
  // stopped.
  EXPECT_GT(shown, CActionExecutor::kMaxActionsPerRun / 10);
  EXPECT_LT(shown, CActionExecutor::kMaxActionsPerRun);
  // The whole list is compared, so a box for each dropped record would fail here.
  EXPECT_EQ(Boxes(),
            (std::vector<std::string>{"This title ran too many actions at once; the rest of them were stopped."}));
  EXPECT_EQ(CActionExecutor::QueuedCount(), 0u);
  EXPECT_FALSE(executor_.IsRunningAction());

  // A run of the last group alone is far below the limit.
  Run(Item(ACTION_RUNGROUP, groups.back()));
  // One more show means that the count towards the limit starts afresh with each run. The single
  // box in the next check is the one from the first run.
  EXPECT_EQ(textWindow_->calls.size(), shown + 1);
  EXPECT_EQ(Boxes().size(), 1u);
}

// Each view runs its own records: one that arrives for the main view while a
// popup's executor is busy waits for the main view, never runs in the popup.
TEST_F(Executor, EachViewRunsItsOwnQueue) {
  FakePageWindow popupPage;
  popupPage.page = page_;
  FakeView popupView;
  popupView.pageWindow = &popupPage;
  // The popup has its own view and page window but shares the title and, through the class, the
  // queue.
  CActionExecutor popup{&popupView, &title_};
  buttonWindow_->onShow = [&] {
    // The main view is busy: its record waits for it.
    executor_.OnRunAction(Record(Item(ACTION_GOTO, page2_, TARGET_CHAPSECTPAGE)), &pageWindow_);
    // Nothing runs in the popup, so this record is run at once, inside the main view's show. When
    // the popup's executor then looks for more work, it must leave the waiting goto alone.
    popup.OnRunAction(Record(Item(ACTION_SHOW, text_)), &popupPage);
    // The count covers all views. The popup's own record is already done, so the one left is the
    // main view's goto.
    EXPECT_EQ(CActionExecutor::QueuedCount(), 1u);
    EXPECT_TRUE(popupView.gotos.empty());
  };
  Run(Item(ACTION_SHOW, button_));
  EXPECT_EQ(CActionExecutor::QueuedCount(), 0u);
  EXPECT_EQ(view_.gotos, (std::vector<CPlate*>{page2_}));
  EXPECT_TRUE(popupView.gotos.empty());
}

TEST_F(Executor, DelayedShowAndHideStartTheirTransitions) {
  Run(Item(ACTION_SHOWNOW, text_));
  Run(Item(ACTION_HIDENOW, button_));
  Run(Item(ACTION_SHOWNOW, nullptr));
  // Three runs give two transitions, because the item without a target starts none. In each entry
  // the first value is true for a show and false for a hide.
  ASSERT_EQ(pageWindow_.transitions.size(), 2u);
  EXPECT_TRUE(pageWindow_.transitions[0].first);
  EXPECT_EQ(pageWindow_.transitions[0].second, textWindow_.get());
  EXPECT_FALSE(pageWindow_.transitions[1].first);
}

// What the executor asks of windows that the page runtime does not make yet
// or whose effect a learner cannot see there (every kind on the real windows:
// tests/shell/ActionHandlerKindsTest.cpp).
TEST_F(Executor, KindsDriveTheirWindows) {
  auto* progress = new CCWObject(&title_, nullptr, CONTENT_PROGRESSBAR, nullptr, u"Bar");
  progress->m_nId = 50;
  page_->AppendChild(progress);
  FakeObjectWindow progressWindow(progress);
  pageWindow_.Add(&progressWindow);
  auto* audio = new CCWObject(&title_, nullptr, CONTENT_AUDIO, nullptr, u"Sound");
  audio->m_nId = 51;
  page_->AppendChild(audio);
  FakeObjectWindow audioWindow(audio);
  pageWindow_.Add(&audioWindow);
  title_.m_strFilePath = WString(u"course.xml");

  // Both members are functions so that they run at their turn in the loop: item may set variables
  // just before its run, and check reads the state right after it.
  struct Case {
    const char* name;
    std::function<CActionItem()> item;
    std::function<void()> check;
  };
  auto textCalls = [&] { return textWindow_->calls; };
  // The cases share one fixture and run from top to bottom, so their order matters. The mailto
  // with a line break expects opened_ to be empty, which holds only while it stands before the
  // mailto that does open something.
  const Case cases[] = {
      {"play", [&] { return Item(ACTION_PLAY, text_); }, [&] { EXPECT_EQ(Last(textCalls()), "play"); }},
      {"toggleplay", [&] { return Item(ACTION_TOGGLEPLAY, text_); }, [&] { EXPECT_EQ(Last(textCalls()), "pause"); }},
      {"stop", [&] { return Item(ACTION_STOP, text_); }, [&] { EXPECT_EQ(Last(textCalls()), "stop"); }},
      {"pause", [&] { return Item(ACTION_PAUSE, text_); }, [&] { EXPECT_EQ(Last(textCalls()), "pause"); }},
      {"mailto with a line break",
       [&] {
         auto i = Item(ACTION_MAILTO);
         // The break would begin a second line, here a Bcc. The address is refused with a box and
         // nothing is opened.
         i.m_strTargetString = WString(u"a@b.org\nBcc:c@d.org");
         return i;
       },
       [&] {
         EXPECT_TRUE(opened_.empty());
         EXPECT_EQ(Boxes().back(), "This is not a plain mail address: a@b.org\nBcc:c@d.org");
       }},
      {"mailto from a variable keeps its fields but the attachment",
       [&] {
         // The address comes out of the variable, so the text is expanded before its fields are
         // looked at. The attach field is dropped and cc moves up behind the question mark.
         Var(7)->SetValue(u"a@b.org?attach=/etc/passwd&cc=x@y.org");
         auto i = Item(ACTION_MAILTO);
         i.m_strTargetString = WString(u"VAR(V7)");
         return i;
       },
       [&] {
         ASSERT_FALSE(opened_.empty());
         EXPECT_EQ(opened_.back(), "mailto:a@b.org?cc=x@y.org");
       }},
      {"launch nothing", [&] { return Item(ACTION_LAUNCH); },
       [&] { EXPECT_EQ(Boxes().back(), "A file or program name was not specified for this action."); }},
      {"changecontents text",
       [&] {
         auto i = Item(ACTION_CHANGECONTENTS, text_);
         i.m_strTargetString = WString(u"Hello VAR(V8)");
         return i;
       },
       [&] { EXPECT_EQ(Last(textCalls()), "value Hello 42"); }},
      {"modifyvariable add",
       [&] {
         auto i = Item(ACTION_MODIFYVARIABLE, nullptr, TARGET_VARIABLE);
         i.m_pTargetVariable = Var(8);
         // The values are added as numbers: 42 and 8 give 50, not the joined text 428.
         i.m_nModifyOp = MODVAR_ADD;
         i.m_strTargetString = WString(u"8");
         return i;
       },
       [&] { EXPECT_EQ(Var(8)->GetValue(), u"50"); }},
      {"modifyvariable add of a word",
       [&] {
         auto i = Item(ACTION_MODIFYVARIABLE, nullptr, TARGET_VARIABLE);
         i.m_pTargetVariable = Var(8);
         i.m_nModifyOp = MODVAR_ADD;
         // The word is no number. The check asks only that the variable, set to 3 before the run,
         // does not end up empty; the exact result is left open.
         i.m_strTargetString = WString(u"many");
         return i;
       },
       [&] { EXPECT_FALSE(Var(8)->GetValue().IsEmpty()); }},
      {"stepprogress", [&] { return Item(ACTION_STEPPROGRESS, progress); },
       [&] { EXPECT_EQ(Last(progressWindow.calls), "step"); }},
      {"setprogress",
       [&] {
         auto i = Item(ACTION_SETPROGRESS, progress);
         i.m_nParam1 = 7;
         return i;
       },
       [&] { EXPECT_EQ(Last(progressWindow.calls), "progress 7"); }},
      {"muteFLVmedia", [&] { return Item(ACTION_MUTEFLVMEDIA); }, [&] { EXPECT_EQ(Last(audioWindow.calls), "mute"); }},
      {"unmuteFLVmedia", [&] { return Item(ACTION_UNMUTEFLVMEDIA); },
       [&] { EXPECT_EQ(Last(audioWindow.calls), "unmute"); }},
      {"setcomplstatus",
       [&] {
         auto i = Item(ACTION_SETCOMPLSTATUS, page2_, TARGET_CHAPSECTPAGE);
         i.m_nParam1 = COMPLSTATUS_COMPLETED;
         return i;
       },
       [&] {
         EXPECT_EQ(page2_->m_nVisitState, 2);
         // The counter runs over the whole table, so a value of 1 also says that no earlier case
         // asked for this update.
         EXPECT_EQ(pageWindow_.visitedUpdates, 1);
       }},
      {"flashcommand without a movie", [&] { return Item(ACTION_FLASHCOMMAND, text_); }, [] {}},
      {"unknown kind", [&] { return Item(99, text_); }, [] {}},
  };
  Var(8)->m_strInitialValue = WString();
  Var(8)->SetValue(WString(u"42"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pageWindow_.page = page_;
    // Variable 8 is set again for the cases that read it, or this one would start from the 50 left
    // by the addition. The cases are found by name, so a renamed case must be renamed here too.
    if (std::string(c.name) == "modifyvariable add of a word") Var(8)->SetValue(WString(u"3"));
    if (std::string(c.name) == "changecontents text") Var(8)->SetValue(WString(u"42"));
    if (std::string(c.name) == "modifyvariable add") Var(8)->SetValue(WString(u"42"));
    Run(c.item());
    c.check();
    // For the last two cases, whose checks are empty, this is the whole assertion: the run returns
    // and leaves no action marked as running.
    EXPECT_FALSE(executor_.IsRunningAction());
  }
}

TEST_F(Executor, CustomMessageOpensLikeAGotoAndShowsNoBox) {
  CActionItem item = Item(ACTION_DISPLAYMSG, page2_, TARGET_CUSTOMMSG);
  item.m_bNewWindow = 1;
  item.m_strWindowName = WString(u"Note");
  Run(item);
  ASSERT_EQ(view_.popups.size(), 1u);
  EXPECT_EQ(view_.popups[0].second, page2_);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(Executor, ChangeContentsOfARadioGroupChecksTheNamedButtonOnly) {
  auto* group = new CObjFormRadioGroup(&title_, nullptr, u"Colours");
  page_->AppendChild(group);
  group->m_pVariable = Var(7);
  // Each window lives on the heap by itself, so the plain pointers given to pageWindow_ stay valid
  // while the vector grows. Index 0 is Red and index 1 is Blue.
  std::vector<std::unique_ptr<FakeObjectWindow>> windows;
  for (const char16_t* name : {u"Red", u"Blue"}) {
    auto* radio = new CObjFormRadio(&title_, nullptr, FIELD_RADO, name);
    group->AppendChild(radio);
    windows.push_back(std::make_unique<FakeObjectWindow>(radio));
    pageWindow_.Add(windows.back().get());
  }
  CActionItem item = Item(ACTION_CHANGECONTENTS, group);
  item.m_strTargetString = WString(u"Blue");
  Run(item);
  EXPECT_EQ(windows[0]->calls.back(), "uncheck");
  EXPECT_EQ(windows[1]->calls.back(), "check");
  EXPECT_EQ(Var(7)->GetValue(), u"Blue");
  // No button has this name. Blue is unchecked all the same and the variable is emptied, so it
  // does not keep the name of a button that is no longer checked.
  item.m_strTargetString = WString(u"Green");
  Run(item);
  EXPECT_EQ(windows[1]->calls.back(), "uncheck");
  EXPECT_EQ(Var(7)->GetValue(), u"");
}

// Adds a timed test with one page to the fixture. Its completion item goes to page2_ and its
// cancel item to page_, so the page reached tells which of the two ran. The submit and cancel
// items in these tests carry no target; the quiz page shown in pageWindow_ ties them to the test.
class TestActions : public Executor {
 protected:
  void SetUp() override {
    Executor::SetUp();
    test_ = new CTest(&title_, nullptr, u"Quiz");
    test_->m_nId = 60;
    title_.m_pRoot->AppendChild(test_);
    quizPage_ = new CPlate(&title_, nullptr, TAG_PAGE, u"Q1");
    quizPage_->m_nId = 61;
    test_->AppendChild(quizPage_);
    pageWindow_.page = quizPage_;
    timer_ = new CObjTestTimer(&title_, nullptr, u"Timer");
    timer_->m_nId = 62;
    test_->AppendChild(timer_);
    timer_->m_nTimerTime = 300;
    test_->m_pTestTimer = timer_;
    test_->m_bAutoGrade = 0;
    test_->m_nPassingGrade = 50;
    test_->m_completionItem = Item(ACTION_GOTO, page2_, TARGET_CHAPSECTPAGE);
    test_->m_cancelItem = Item(ACTION_GOTO, page_, TARGET_CHAPSECTPAGE);
    // The score is written to this variable. Its name is the name of the test, Quiz, followed by
    // _Score, and nothing else links the two, so they must change together.
    score_ = new CVariable(&title_, WString(u"Quiz_Score"), WString(), 0, 0);
    score_->m_nId = 63;
    title_.m_variables.push_back(score_);
  }
  CTest* test_ = nullptr;
  CPlate* quizPage_ = nullptr;
  CObjTestTimer* timer_ = nullptr;
  CVariable* score_ = nullptr;
};

TEST_F(TestActions, ATimedTestTakenAgainKeepsItsScoreAndStillEnds) {
  Run(Item(ACTION_SUBMITTEST));
  EXPECT_EQ(score_->GetValue(), u"0");
  EXPECT_TRUE(test_->m_nTestFlags & TESTFLAG_SUBMITTED);
  // Saved before the test is marked submitted.
  ASSERT_EQ(view_.saved.size(), 1u);
  EXPECT_EQ(view_.saved[0].first, test_);
  // The second value is the flags as they were at the time of the save; test_ itself already
  // carries the submitted flag by now.
  EXPECT_FALSE(view_.saved[0].second & TESTFLAG_SUBMITTED);
  ASSERT_EQ(view_.posted.size(), 1u);
  EXPECT_EQ(view_.posted.front().first->thenItem->m_pTargetObject, page2_);
  EXPECT_EQ(view_.posted.front().first->thenItem->m_nRunFlags, RUNFLAG_RUNTIME);
  // The completion item was posted to the view and has not run yet. Pump hands it to the executor,
  // and only then is the goto to page2_ recorded.
  view_.Pump(executor_);
  EXPECT_EQ(view_.gotos.back(), page2_);

  // The second time the recorded score stays and nothing is sent.
  score_->SetValue(WString(u"77"));
  // The quiz page is on screen again while the test still has the submitted flag from the first
  // time, which makes this a repeated submission.
  pageWindow_.page = quizPage_;
  Run(Item(ACTION_SUBMITTEST));
  EXPECT_EQ(score_->GetValue(), u"77");
  ASSERT_FALSE(Boxes().empty());
  EXPECT_EQ(Boxes().back(),
            "The results for this timed test have been previously recorded.\r\nYour results will not stored.");
  EXPECT_EQ(host_.MessageBoxes().back().caption, u"Quiz");
  EXPECT_EQ(view_.posted.size(), 1u);
  EXPECT_EQ(view_.saved.size(), 1u);
}

TEST_F(TestActions, UnansweredQuestionsStopTheSubmissionAndReloadThePage) {
  auto* question = new CObjQuestion(&title_, nullptr, u"Q");
  quizPage_->AppendChild(question);
  question->m_pAnswerVar = Var(7);
  // An empty answer variable counts as an unanswered question, and m_bForceAnswerAll makes that a
  // reason to refuse the submission.
  Var(7)->SetValue(WString());
  test_->m_bForceAnswerAll = 1;
  pageWindow_.waiting = {question};
  Run(Item(ACTION_SUBMITTEST));
  EXPECT_EQ(Boxes().back(), "You must answer all of the questions to continue.");
  // The reload shows up as a goto to the page that is already on screen.
  EXPECT_EQ(view_.gotos.back(), quizPage_);
  EXPECT_EQ(view_.gotoFlags.back(), 111);
  EXPECT_FALSE(test_->m_nTestFlags & TESTFLAG_SUBMITTED);

  // The filled variable is the only thing changed between the two attempts, so it alone decides
  // that the second one goes through.
  Var(7)->SetValue(WString(u"True"));
  Run(Item(ACTION_SUBMITTEST));
  EXPECT_EQ(pageWindow_.stored, (std::vector<CBaseObject*>{question}));
  EXPECT_TRUE(test_->m_nTestFlags & TESTFLAG_SUBMITTED);
}

TEST_F(TestActions, CancelTestPostsTheCancelItem) {
  Run(Item(ACTION_CANCELTEST));
  ASSERT_EQ(view_.posted.size(), 1u);
  // Like the completion item, the cancel item waits with the view until it is pumped.
  view_.Pump(executor_);
  EXPECT_EQ(view_.gotos.back(), page_);
}

}  // namespace
