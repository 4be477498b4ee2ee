/*
 * Finds the test or action interface of a tree object by dynamic_cast, which gives null for a null
 * object too.
 */
#include "model/TitleNodes.h"

#include "model/BaseObject.h"

ITestNode* AsTestNode(CBaseObject* object) { return dynamic_cast<ITestNode*>(object); }

const ITestNode* AsTestNode(const CBaseObject* object) { return dynamic_cast<const ITestNode*>(object); }

const IActionNode* AsActionNode(const CBaseObject* object) { return dynamic_cast<const IActionNode*>(object); }
