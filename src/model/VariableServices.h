// What variables need of the layers above the title model: the settings
// object (unit time of an AICC title) and the objects that own "persist"
// settings and question answers. Those layers register an implementation at
// start-up; tests register fakes. Without one, the steps that need it do
// nothing and no persist setting is on.
#pragma once

class CBaseObject;
class CVariable;

class IVariableServices {
 public:
  virtual ~IVariableServices() = default;
  // ElapsedTime was refreshed in an AICC title.
  virtual void UpdateTimeVariable(CVariable* elapsed) = 0;
  // The object's own "persist" setting (a form, radio group, form field or
  // question object).
  virtual bool GetPersistSetting(const CBaseObject* object) = 0;
  // The answer of a question object changed: it is to be processed again.
  virtual void ClearAnswerProcessed(CBaseObject* question) = 0;
};

// Not owned; nullptr removes the registration.
void SetVariableServices(IVariableServices* services);
IVariableServices* GetVariableServices();
