// The one application object. The framework's entry finds it and runs it.
#include "app/tivorel_app.h"

CTivorelApp theApp;
