// Finding the program's own catalogues takes a look at the running executable, and most runs
// print nothing, so the domain is bound just before the first lookup: every message of the
// program, and quillcore's allocators' one, is fetched after this has run.
#include "text_domain_binding.h"

#include <cstdlib>

#include "catalogue_folder.h"
#include "package_identity.h"
#include "quillmsg.h"

namespace condition_evaluator {

namespace {

bool bound = false;

}  // namespace

// FERRINLOCALEDIR, set to whatever text, names the catalogues' folder. Without it the domain is
// bound to the program's own catalogues: left unbound, it would be looked for under the working
// directory, where anyone may put a catalogue that rewrites the program's messages. quillmsg
// takes its alias files from FERRINLOCALEDIR too, else from the working directory, so the
// variable is given the same folder: nothing of the working directory is read.
void bind_text_domain_once() {
  if (bound) return;
  bound = true;
  if (const char* chosen = std::getenv("FERRINLOCALEDIR"); chosen != nullptr) {
    quillmsg::bindtextdomain(text_domain, chosen);
    return;
  }
  char* own = own_catalogue_folder();
  const char* folder = own != nullptr ? own : configured_catalogue_folder;
  setenv("FERRINLOCALEDIR", folder, 1);
  quillmsg::bindtextdomain(text_domain, folder);
  std::free(own);
}

}  // namespace condition_evaluator
