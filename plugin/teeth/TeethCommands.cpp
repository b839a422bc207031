// teeth::Commands: the application menu's commands of the 3D teeth, registered when the library
// loads: add a tooth (opens the tooth window), convert the teeth to a wax-up, export a temporary
// crown (opens the temporary crown window).
#include "plugin/services/MXCommands.h"
#include "plugin/teeth/SRViewMXTooth.h"
#include "plugin/teeth/TeethCrown.h"
#include "plugin/teeth/TeethWaxUp.h"
#include "plugin/teeth/TeethToothWindow.h"

namespace mx::teeth {

namespace {

using services::Command;
using services::CommandContext;
using services::Commands;

void add(const char* action, void (*request)(SRView*), bool available = false) {
    Command command;
    command.available = available;
    command.run = [request](CommandContext& context) { request(context.view); };
    command.enabled = [](SRView*) { return true; };
    Commands::add(QString::fromLatin1(action), std::move(command));
}

void registerCommands() {
    add("_add3DTooth", [](SRView* view) { teeth::ToothWindow(view).openAddToothWindowController(); }, true);
    add("_buildWaxUp", [](SRView* view) { WaxUpBuild(view).buildWaxUpFrom3DTooth(); }, true);
    add("_buildTemporaryCrown", [](SRView* view) { Crown(view).loadTemporaryCrownWC(); }, true);
}

const bool registered = (registerCommands(), true);

}  // namespace

}  // namespace mx::teeth
