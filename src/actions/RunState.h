// The run-time state of a title starts afresh when it is opened: visit marks,
// unit times, test answers, question attempts, test timers, random start
// values and the built-in variables. For titles of the AICC kind the current
// unit's score and time are mirrored into "AICC_Score" and "AICC_Time".
#pragma once
#include <cstdint>

#include "platform/text/WString.h"

class CAssignableUnit;
class CBaseObject;
class CTitleData;
class CVariable;

// Resets `object` (the title root when a title opens) and its containers'
// descendants; at a title root ends with InitRunVariables.
void ResetObjectState(CBaseObject* object, CTitleData* title);
// Start values of the built-in and form-bound variables.
void InitRunVariables(CTitleData* title);
// The current unit scores 100 when it has no score and no test of its own.
void ScoreUnitWithoutTest();
// Recomputes the current unit's score (or the title's without a unit) and
// "AICC_Score".
void UpdateScoreVariable();
// Recomputes the current unit's elapsed time and "AICC_Time" from the
// "ElapsedTime" variable.
void UpdateTimeVariable(CVariable* elapsed);
// Sum of the counted test scores below a title, frame or unit (direct
// children only); a test's own score for a counted, graded test.
int32_t SumCountedTestScores(CBaseObject* object);

// The score of a unit (0 until set).
int32_t GetUnitScore(const CAssignableUnit* unit);
void SetUnitScore(const CAssignableUnit* unit, int32_t score);
// A title closes: its units' scores go with it.
void ForgetUnitScores();

// The language name "AICC_Student_Language" receives for an installed
// language code.
WString StudentLanguageName(const WString& code);
