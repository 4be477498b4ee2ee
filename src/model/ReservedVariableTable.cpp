// The table of built-in variables.
#include "common/StringIds.h"
#include "model/ReservedVariables.h"
#include "model/Variable.h"
#include "platform/sys/StringTable.h"

namespace {

// Short names keep one variable per row below. They are separate bits joined with OR, so a row can
// belong to several groups at once, as PageInSection does with R | A | N | O.
constexpr uint32_t R = VARF_RESERVED, A = VARF_AUTOMATIC, N = VARF_AUTONUMBER, T = VARF_AUTOTITLE,
                   D = VARF_CURRDATETIME, P = VARF_PLATFORM, B = VARF_PUBLISHDATE, L = VARF_AICC, Q = VARF_QUILLMARK,
                   O = VARF_READONLY;

// CreateReservedVariables calls AddVariable once per row, from top to bottom. Where AddVariable
// finds the variable already present, it returns it with its old flags, so a flag changed here
// reaches only newly created variables. The rows with N or T must be the same ones whose ids
// IsPageVariableId accepts (-254 down to -263): the flags decide which variables
// UpdatePageVariables fills, the id range which ones refer to the title.
constexpr ReservedVariableInfo kReserved[] = {
    {RVID_AICC_STUDENT_ID, IDS_VAR_AICC_STUDENT_ID, u"AICC_Student_ID", R | L | O},
    {RVID_AICC_STUDENT_NAME, IDS_VAR_AICC_STUDENT_NAME, u"AICC_Student_Name", R | L | O},
    {RVID_AICC_STUDENT_LANGUAGE, IDS_VAR_AICC_STUDENT_LANGUAGE, u"AICC_Student_Language", R | L},
    {RVID_AICC_LESSON_LOCATION, IDS_VAR_AICC_LESSON_LOCATION, u"AICC_Lesson_Location", R | L},
    {RVID_AICC_CREDIT, IDS_VAR_AICC_CREDIT, u"AICC_Credit", R | L | O},
    {RVID_AICC_LESSON_STATUS, IDS_VAR_AICC_LESSON_STATUS, u"AICC_Lesson_Status", R | L},
    {RVID_AICC_SCORE, IDS_VAR_AICC_SCORE, u"AICC_Score", R | L},
    {RVID_AICC_TIME, IDS_VAR_AICC_TIME, u"AICC_Time", R | L},
    {RVID_AICC_CORE_LESSON, IDS_VAR_AICC_CORE_LESSON, u"AICC_Core_Lesson", R | L},
    {RVID_AICC_CORE_VENDOR, IDS_VAR_AICC_CORE_VENDOR, u"AICC_Core_Vendor", R | L | O},
    {RVID_QK_COURSE_ID, IDS_VAR_QK_COURSE_ID, u"QK_Course_ID", R | Q | O},
    {RVID_QK_COURSE_NAME, IDS_VAR_QK_COURSE_NAME, u"QK_Course_Name", R | Q | O},
    {RVID_QK_STUDENT_ID, IDS_VAR_QK_STUDENT_ID, u"QK_Student_ID", R | Q | O},
    {RVID_QK_STUDENT_NAME, IDS_VAR_QK_STUDENT_NAME, u"QK_Student_Name", R | Q | O},
    {RVID_AICC_COURSE_ID, IDS_VAR_AICC_COURSE_ID, nullptr, R | L | O},
    {RVID_AICC_LESSON_ID, IDS_VAR_AICC_LESSON_ID, nullptr, R | L | O},
    {RVID_CMI_CORE_ENTRY, IDS_VAR_CMI_CORE_ENTRY, u"CMI_Core_Entry", R | L | O},
    {RVID_CMI_CORE_EXIT, IDS_VAR_CMI_CORE_EXIT, u"CMI_Core_Exit", R | L},
    {RVID_CMI_COMPLETION_STATUS, IDS_VAR_CMI_COMPLETION_STATUS, u"CMI_Completion_Status", R | L},
    {RVID_PUBLISH_DATE, IDS_VAR_PUBLISH_DATE, u"PublishDate", R | B | O},
    {RVID_CURRENT_DATE, IDS_VAR_CURRENT_DATE, u"CurrentDate", R | D | O},
    {RVID_CURRENT_TIME, IDS_VAR_CURRENT_TIME, u"CurrentTime", R | D | O},
    {RVID_PLATFORM, IDS_VAR_PLATFORM, u"Platform", R | P | O},
    {RVID_BROWSER_TYPE, IDS_VAR_BROWSER_TYPE, u"BrowserType", R | P | O},
    {RVID_ELAPSED_TIME, IDS_VAR_ELAPSED_TIME, u"ElapsedTime", R | D | O},
    {RVID_PAGE_IN_SECTION, IDS_VAR_PAGE_IN_SECTION, u"PageInSection", R | A | N | O},
    {RVID_PAGES_IN_SECTION, IDS_VAR_PAGES_IN_SECTION, u"PagesInSection", R | A | N | O},
    {RVID_PAGE_IN_CHAPTER, IDS_VAR_PAGE_IN_CHAPTER, u"PageInChapter", R | A | N | O},
    {RVID_PAGES_IN_CHAPTER, IDS_VAR_PAGES_IN_CHAPTER, u"PagesInChapter", R | A | N | O},
    {RVID_PAGE_IN_TITLE, IDS_VAR_PAGE_IN_TITLE, u"PageInTitle", R | A | N | O},
    {RVID_PAGES_IN_TITLE, IDS_VAR_PAGES_IN_TITLE, u"PagesInTitle", R | A | N | O},
    {RVID_CURRENT_TITLE_NAME, IDS_VAR_CURRENT_TITLE_NAME, u"CurrentTitleName", R | A | T | O},
    {RVID_CURRENT_CHAPTER_NAME, IDS_VAR_CURRENT_CHAPTER_NAME, u"CurrentChapterName", R | A | T | O},
    {RVID_CURRENT_SECTION_NAME, IDS_VAR_CURRENT_SECTION_NAME, u"CurrentSectionName", R | A | T | O},
    {RVID_CURRENT_PAGE_NAME, IDS_VAR_CURRENT_PAGE_NAME, u"CurrentPageName", R | A | T | O},
};

}  // namespace

// The span views the constant array without copying it, so the rows and pointers to them stay
// valid while the program runs.
std::span<const ReservedVariableInfo> ReservedVariableTable() { return kReserved; }

// Case counts here, unlike in AddVariable: "Platform" gives the row of RVID_PLATFORM, "platform"
// gives none. The result points into the table and must not be deleted.
const ReservedVariableInfo* FindReservedVariableByEnglishName(std::u16string_view name) {
  // The null test has to come first, because comparing a string view with a null pointer is
  // undefined behaviour.
  for (const ReservedVariableInfo& info : kReserved)
    if (info.englishName && name == info.englishName) return &info;
  // An empty name also ends here, since no row has an empty English name.
  return nullptr;
}
