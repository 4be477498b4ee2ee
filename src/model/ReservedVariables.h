// The built-in variables of every title: their fixed ids, string-table names
// and flags, in the order in which a title creates them.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

enum ReservedVariableId : int32_t {
  RVID_PAGE_IN_SECTION = -254,
  RVID_PAGES_IN_SECTION = -255,
  RVID_PAGE_IN_CHAPTER = -256,
  RVID_PAGES_IN_CHAPTER = -257,
  RVID_PAGE_IN_TITLE = -258,
  RVID_PAGES_IN_TITLE = -259,
  RVID_CURRENT_TITLE_NAME = -260,
  RVID_CURRENT_CHAPTER_NAME = -261,
  RVID_CURRENT_SECTION_NAME = -262,
  RVID_CURRENT_PAGE_NAME = -263,
  RVID_CURRENT_DATE = -264,
  RVID_CURRENT_TIME = -265,
  RVID_ELAPSED_TIME = -266,
  RVID_PLATFORM = -267,
  RVID_BROWSER_TYPE = -268,
  RVID_AICC_STUDENT_ID = -269,
  RVID_AICC_STUDENT_NAME = -270,
  RVID_AICC_LESSON_LOCATION = -271,
  RVID_AICC_CREDIT = -272,
  RVID_AICC_LESSON_STATUS = -273,
  RVID_AICC_SCORE = -274,
  RVID_AICC_TIME = -275,
  RVID_AICC_CORE_LESSON = -276,
  RVID_AICC_CORE_VENDOR = -277,
  RVID_QK_COURSE_ID = -278,
  RVID_QK_COURSE_NAME = -279,
  RVID_QK_STUDENT_ID = -280,
  RVID_QK_STUDENT_NAME = -281,
  RVID_CMI_CORE_ENTRY = -282,
  RVID_CMI_CORE_EXIT = -283,
  RVID_AICC_COURSE_ID = -284,
  RVID_AICC_LESSON_ID = -285,
  RVID_CMI_COMPLETION_STATUS = -286,
  RVID_AICC_STUDENT_LANGUAGE = -287,
  RVID_PUBLISH_DATE = -1000,
};

struct ReservedVariableInfo {
  int32_t id;
  uint32_t nameStringId;
  // The English name as older binary titles store it; null for the two
  // names those titles never map.
  const char16_t* englishName;
  uint32_t flags;
};

// The built-in variables in the order of creation.
std::span<const ReservedVariableInfo> ReservedVariableTable();
// The entry whose English name equals `name` exactly, or none.
const ReservedVariableInfo* FindReservedVariableByEnglishName(std::u16string_view name);
