// What the title's variables need of the layers above the model, as the
// viewer gives it: the unit time of a learning-management title, the
// objects' own "persist" settings and a question's changed answer.
#pragma once

// Registers the implementation (SetVariableServices); the application does
// it at start and removes it at exit.
void RegisterVariableServices();
