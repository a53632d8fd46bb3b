// Binding the program's text domain to its catalogues, put off until a message needs them.
#pragma once

namespace condition_evaluator {

// Binds the text domain to the folder that FERRINLOCALEDIR names or, without that variable, to
// the program's own catalogues (and sets the variable to them, so that the alias files come
// from there too). Only the first call binds: a run that shows no message never looks for its
// catalogues.
void bind_text_domain_once();

}  // namespace condition_evaluator
