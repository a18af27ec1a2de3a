/* exported SnowWindows, isSnow */
// Finds tivorel's snow as windows map and keeps its actors out of the
// pointer's way: Clutter never picks an actor that is not reactive, whatever
// input region mutter gave its surface. Every other window is left as it is.
//
// Only signals drive it, never a timer: the window manager's "map" for each
// window that shows, and on the snow's actors their reactive property and
// their children as they come (XWayland's surface joins the window's actor a
// moment after the map, and comes reactive).

// The snow's window names itself so: the program's class, and the instance
// name it gives its screen-sized overlay alone (mutter reads no role of an
// override-redirect window).
const SNOW_CLASS = 'tivorel';
const SNOW_INSTANCE = 'tivorel-snow';

function isSnow(metaWindow) {
    return metaWindow !== null && metaWindow.get_wm_class() === SNOW_CLASS &&
        metaWindow.get_wm_class_instance() === SNOW_INSTANCE;
}

var SnowWindows = class {
    // windowManager: what emits "map" (actor) for each window shown;
    // windowActors: the actors of the windows already there.
    constructor(windowManager, windowActors) {
        this._windowManager = windowManager;
        this._windowActors = windowActors;
        this._mapId = 0;
        this._held = new Map();  // actor -> its handler ids
    }

    enable() {
        this._mapId = this._windowManager.connect('map', (wm, actor) => this._mapped(actor));
        for (const actor of this._windowActors())
            this._mapped(actor);
    }

    // The snow's actors stay as they are: not reactive, which is what the
    // program wants of them whether or not the extension runs.
    disable() {
        if (this._mapId)
            this._windowManager.disconnect(this._mapId);
        this._mapId = 0;
        for (const [actor, ids] of this._held)
            ids.forEach(id => actor.disconnect(id));
        this._held.clear();
    }

    _mapped(actor) {
        if (isSnow(actor.get_meta_window()))
            this._hold(actor);
    }

    // The actor and all that it holds, now and later.
    _hold(actor) {
        if (this._held.has(actor))
            return;
        actor.reactive = false;
        const ids = [
            // mutter makes a window's actors reactive again as it shows them.
            actor.connect('notify::reactive', () => {
                if (actor.reactive)
                    actor.reactive = false;
            }),
            connectChildAdded(actor, child => this._hold(child)),
            actor.connect('destroy', () => this._held.delete(actor)),
        ];
        this._held.set(actor, ids);
        for (const child of actor.get_children())
            this._hold(child);
    }
};

// Clutter names the signal "child-added" from GNOME 44 on, "actor-added"
// (of ClutterContainer) before.
function connectChildAdded(actor, handler) {
    try {
        return actor.connect('child-added', (parent, child) => handler(child));
    } catch (e) {
        return actor.connect('actor-added', (parent, child) => handler(child));
    }
}
