// What the title model asks of tree nodes whose classes live in libraries
// above it: the nodes of a test (tests, surveys, test sections, results pages
// and their question groups, in the actions library) and the actions under
// any object (in the objects library). Those classes implement these
// interfaces; the model reaches them from a CBaseObject by AsTestNode and
// AsActionNode, and makes them through the registered makers (ObjectMakers.h).
#pragma once
#include <cstdint>
#include <vector>

class CBaseObject;
class CPlate;

// Test flags, as a test element holds them.
constexpr uint32_t TESTFLAG_SUBMITTED = 0x2;
constexpr uint32_t TESTFLAG_INCLUDEVARIABLES = 0x4;
constexpr uint32_t TESTFLAG_METHODGET = 0x8;
constexpr uint32_t TESTFLAG_RECEIVERESPONSE = 0x10;
constexpr uint32_t TESTFLAG_PROMPTSUCCESS = 0x20;
constexpr uint32_t TESTFLAG_PERSIST = 0x40;
constexpr uint32_t TESTFLAG_NOTINOVERALLSCORE = 0x80;
constexpr uint32_t TESTFLAG_SURVEY = 0x100;

class ITestNode {
 public:
  // Questions drawn per run by a test or a test section; 0 draws them all.
  virtual int32_t RandomQuestionCount() const { return 0; }
  // A test's flags (TESTFLAG_*); 0 for the other nodes.
  virtual uint32_t TestFlags() const { return 0; }
  // A test's highest score (0 or 100) and whether its score reaches the
  // passing grade.
  virtual int32_t MaxScore() const { return 0; }
  virtual bool IsPassed() const { return false; }
  // A test draws the pages of this run; DrawnPages lists them as drawn (none
  // for the other nodes).
  virtual void DrawQuestions() {}
  virtual const std::vector<CPlate*>* DrawnPages() const { return nullptr; }
  // A results page raises its size to what its question groups need.
  virtual void LayoutQuestionGroups(int32_t* /*width*/, int32_t* /*height*/) {}
  // A results question group left out of its page.
  virtual bool IsLeftOut() const { return false; }

 protected:
  ~ITestNode() = default;
};

class IActionNode {
 public:
  // The trigger code that runs the action (TriggerCode).
  virtual int32_t Trigger() const = 0;

 protected:
  ~IActionNode() = default;
};

// The node's interface, or none for an object that is not such a node.
ITestNode* AsTestNode(CBaseObject* object);
const ITestNode* AsTestNode(const CBaseObject* object);
const IActionNode* AsActionNode(const CBaseObject* object);
