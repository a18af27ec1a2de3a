/* exported init */
// While enabled, tivorel's snow takes no clicks (see snowWindows.js), and
// the extension owns BUS_NAME on the session bus: that is how tivorel knows
// it may show the snow on a mutter that would otherwise let it take the
// pointer. The name is taken only once the snow's window is watched for, so
// the snow never maps unwatched.
const { Gio } = imports.gi;
const Me = imports.misc.extensionUtils.getCurrentExtension();
const { SnowWindows } = Me.imports.snowWindows;

const BUS_NAME = 'example.daroz.tivorel.SnowTakesNoClicks';

class Extension {
    enable() {
        this._snow = new SnowWindows(global.window_manager, () => global.get_window_actors());
        this._snow.enable();
        this._nameId = Gio.bus_own_name(Gio.BusType.SESSION, BUS_NAME, Gio.BusNameOwnerFlags.NONE, null, null, null);
    }

    // The name goes first, so that tivorel hides the snow before it is let go.
    disable() {
        Gio.bus_unown_name(this._nameId);
        this._snow.disable();
        this._snow = null;
    }
}

function init() {
    return new Extension();
}
