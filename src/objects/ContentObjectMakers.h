// Registers the actions, content objects and groups of this library with the
// title loaders (model/ObjectMakers.h): XML elements "action", "text", "image", "button",
// "statusindicator", "document", "equation" and "objgroup"; legacy CWOB
// records of kinds text, image, button, document and equation; legacy ACTN
// and OGRP records; and the question objects. Also the forms, radio groups and form
// fields, menus, tables of contents, reference lists, test timers and
// progress bars in both formats. Call once at start-up, before a title is
// loaded.
#pragma once

void RegisterContentObjectMakers();
