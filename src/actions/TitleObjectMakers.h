// Registers every title object class with the title loaders
// (model/ObjectMakers.h): the content objects, groups, questions and actions
// of the objects library, and the nodes of tests of this one (XML elements
// "test", "survey", "question", "testsection", "testresults" and
// "trquestiongroup"; legacy TEST, TSEC, TRST, QUST and TRQG records). Call it
// before a title is loaded; calling it again changes nothing.
#pragma once

void RegisterTitleObjectMakers();
