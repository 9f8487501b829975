// The animation package's classes that object templates may name
// (TemplateComponents):
//   "LitAnimator"  machine: the machines as XML (LitAnimatorXml.h), clips
//                  named as clip assets of the loaded bundles, the
//                  template's own first
// A machine that does not read, or names a clip that is not loaded, is the
// template's error: it is logged with the template's name and the component
// keeps an empty machine. The spring classes come with them
// (SpringTemplateSettings.h).
#pragma once

void RegisterAnimTemplateComponents();
