// FrameRegistrar on top of the loadable registration module.
#include "engine/imaging/registration.h"

#include "engine/imaging/registration_module.h"

// Owns the module's prepared reference: the destructor hands it back through release, and skips
// that when prepare returned null.
struct FrameRegistrar::Reference {
  const RegistrationModule* module = nullptr;
  void* prepared = nullptr;
  ~Reference() {
    if (prepared) module->release(prepared);
  }
};

FrameRegistrar::FrameRegistrar(const WorkImageView& reference, const RegistrationOptions& options)
    : reference_(std::make_unique<Reference>()) {
  // registrationModule throws EngineError when the module cannot be loaded, so construction fails
  // before prepare is ever called.
  reference_->module = &registrationModule();
  reference_->prepared =
      callModule([&] { return reference_->module->prepare(reference, options); });
}

FrameRegistrar::~FrameRegistrar() = default;

bool FrameRegistrar::usable() const { return reference_->module->usable(reference_->prepared); }

// Each call passes the shared prepared reference with the frame; callModule turns a std::bad_alloc
// inside the module into the engine's fatal error.
FrameTransform FrameRegistrar::registerFrame(const WorkImageView& frame) const {
  return callModule(
      [&] { return reference_->module->registerFrame(reference_->prepared, frame); });
}
