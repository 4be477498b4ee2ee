// The table of built-in variables.
#include "model/ReservedVariables.h"
#include "model/Variable.h"

namespace {

constexpr uint32_t R = VARF_RESERVED, A = VARF_AUTOMATIC, N = VARF_AUTONUMBER, T = VARF_AUTOTITLE,
                   D = VARF_CURRDATETIME, P = VARF_PLATFORM, B = VARF_PUBLISHDATE, L = VARF_AICC,
                   Q = VARF_QUILLMARK, O = VARF_READONLY;

constexpr ReservedVariableInfo kReserved[] = {
    {RVID_AICC_STUDENT_ID, 32251, u"AICC_Student_ID", R | L | O},
    {RVID_AICC_STUDENT_NAME, 32252, u"AICC_Student_Name", R | L | O},
    {RVID_AICC_STUDENT_LANGUAGE, 32489, u"AICC_Student_Language", R | L},
    {RVID_AICC_LESSON_LOCATION, 32253, u"AICC_Lesson_Location", R | L},
    {RVID_AICC_CREDIT, 32254, u"AICC_Credit", R | L | O},
    {RVID_AICC_LESSON_STATUS, 32255, u"AICC_Lesson_Status", R | L},
    {RVID_AICC_SCORE, 32256, u"AICC_Score", R | L},
    {RVID_AICC_TIME, 32257, u"AICC_Time", R | L},
    {RVID_AICC_CORE_LESSON, 32258, u"AICC_Core_Lesson", R | L},
    {RVID_AICC_CORE_VENDOR, 32259, u"AICC_Core_Vendor", R | L | O},
    {RVID_QK_COURSE_ID, 32262, u"QK_Course_ID", R | Q | O},
    {RVID_QK_COURSE_NAME, 32263, u"QK_Course_Name", R | Q | O},
    {RVID_QK_STUDENT_ID, 32264, u"QK_Student_ID", R | Q | O},
    {RVID_QK_STUDENT_NAME, 32265, u"QK_Student_Name", R | Q | O},
    {RVID_AICC_COURSE_ID, 32346, nullptr, R | L | O},
    {RVID_AICC_LESSON_ID, 32347, nullptr, R | L | O},
    {RVID_CMI_CORE_ENTRY, 32260, u"CMI_Core_Entry", R | L | O},
    {RVID_CMI_CORE_EXIT, 32261, u"CMI_Core_Exit", R | L},
    {RVID_CMI_COMPLETION_STATUS, 32422, u"CMI_Completion_Status", R | L},
    {RVID_PUBLISH_DATE, IDS_PUBLISH_DATE, u"PublishDate", R | B | O},
    {RVID_CURRENT_DATE, 32245, u"CurrentDate", R | D | O},
    {RVID_CURRENT_TIME, 32246, u"CurrentTime", R | D | O},
    {RVID_PLATFORM, 32249, u"Platform", R | P | O},
    {RVID_BROWSER_TYPE, 32250, u"BrowserType", R | P | O},
    {RVID_ELAPSED_TIME, 32247, u"ElapsedTime", R | D | O},
    {RVID_PAGE_IN_SECTION, 32410, u"PageInSection", R | A | N | O},
    {RVID_PAGES_IN_SECTION, 32411, u"PagesInSection", R | A | N | O},
    {RVID_PAGE_IN_CHAPTER, 32237, u"PageInChapter", R | A | N | O},
    {RVID_PAGES_IN_CHAPTER, 32238, u"PagesInChapter", R | A | N | O},
    {RVID_PAGE_IN_TITLE, 32239, u"PageInTitle", R | A | N | O},
    {RVID_PAGES_IN_TITLE, 32240, u"PagesInTitle", R | A | N | O},
    {RVID_CURRENT_TITLE_NAME, 32241, u"CurrentTitleName", R | A | T | O},
    {RVID_CURRENT_CHAPTER_NAME, 32242, u"CurrentChapterName", R | A | T | O},
    {RVID_CURRENT_SECTION_NAME, 32243, u"CurrentSectionName", R | A | T | O},
    {RVID_CURRENT_PAGE_NAME, 32244, u"CurrentPageName", R | A | T | O},
};

}  // namespace

std::span<const ReservedVariableInfo> ReservedVariableTable() { return kReserved; }

const ReservedVariableInfo* FindReservedVariableByEnglishName(std::u16string_view name) {
  for (const ReservedVariableInfo& info : kReserved)
    if (info.englishName && name == info.englishName) return &info;
  return nullptr;
}
