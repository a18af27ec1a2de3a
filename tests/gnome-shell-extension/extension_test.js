// The GNOME Shell extension against stand-ins of the shell's objects (see
// stubs.js), and with a session bus of its own for the name it owns:
//   dbus-run-session -- gjs -I EXTENSION_DIR -I TESTS_DIR extension_test.js
const {GLib, Gio} = imports.gi;
const {Actor, MetaWindow, WindowManager} = imports.stubs;
const {SnowWindows} = imports.snowWindows;

const BUS_NAME = 'example.daroz.tivorel.SnowTakesNoClicks';
const GNOME_43 = ['actor-added'];
const GNOME_44 = ['child-added', 'actor-added'];

let passed = 0, failed = 0;
function test(name, body) {
    try {
        body();
        passed++;
        print(`ok ${name}`);
    } catch (e) {
        failed++;
        print(`FAIL ${name}: ${e.message}\n${e.stack}`);
    }
}
function expect(condition, what) {
    if (!condition)
        throw new Error(what);
}

// A window's actor with its surface inside, as mutter shows an X window.
function windowActor(wmClass, instance, childSignals = GNOME_43) {
    const actor = new Actor(new MetaWindow(wmClass, instance), childSignals);
    actor.add_child(new Actor(null, childSignals));
    return actor;
}
function reactiveOnes(actor) {
    return actor.tree.filter(a => a.reactive).length;
}
// Runs the main loop for a while, so that a timer would have fired.
function spin(ms) {
    const loop = new GLib.MainLoop(null, false);
    GLib.timeout_add(GLib.PRIORITY_DEFAULT, ms, () => {
        loop.quit();
        return GLib.SOURCE_REMOVE;
    });
    loop.run();
}

for (const [generation, signals] of [['43', GNOME_43], ['44', GNOME_44]]) {
    test(`GNOME ${generation}: the snow and all it holds stay not reactive as it maps, as XWayland's surface comes, and as mutter makes them reactive again`, () => {
        const wm = new WindowManager();
        const snow = new SnowWindows(wm, () => []);
        snow.enable();
        const actor = windowActor('tivorel', 'tivorel-snow', signals);
        wm.emit('map', actor);
        expect(reactiveOnes(actor) === 0, 'the snow took the pointer once mapped');

        const surface = new Actor(null, signals);
        surface.add_child(new Actor(null, signals));
        actor.add_child(surface);
        expect(reactiveOnes(actor) === 0, 'a surface that came after the map takes the pointer');

        for (const a of actor.tree)
            a.reactive = true;  // mutter, as it shows the window again
        wm.emit('map', actor);
        expect(reactiveOnes(actor) === 0, 'reactive again after another map');
        snow.disable();
    });
}

test('every other window is let be: not changed, not watched', () => {
    const wm = new WindowManager();
    const snow = new SnowWindows(wm, () => []);
    snow.enable();
    const others = [
        windowActor('tivorel', 'tivorel'),  // the rabbits, their tooltips
        windowActor('tivorel', null),
        windowActor('Firefox', 'tivorel-snow'),
        windowActor('tivorel-snow', 'tivorel'),
        windowActor(null, null),
        new Actor(null),  // no window of its own
    ];
    for (const actor of others) {
        wm.emit('map', actor);
        actor.add_child(new Actor(null));
        expect(reactiveOnes(actor) === actor.tree.length, 'a window that is not the snow was made not reactive');
        expect(actor.tree.every(a => a.handlerCount === 0), 'a window that is not the snow is watched');
    }
    snow.disable();
});

test('the snow shown before the extension is found as it starts; nothing is held once it stops', () => {
    const wm = new WindowManager();
    const before = windowActor('tivorel', 'tivorel-snow');
    const rabbits = windowActor('tivorel', null);
    const snow = new SnowWindows(wm, () => [rabbits, before]);
    snow.enable();
    expect(reactiveOnes(before) === 0, 'the snow shown before takes the pointer');
    expect(reactiveOnes(rabbits) === rabbits.tree.length, 'the rabbits take no pointer');
    snow.disable();

    expect(wm.handlerCount === 0 && before.tree.every(a => a.handlerCount === 0), 'handlers left connected');
    const later = windowActor('tivorel', 'tivorel-snow');
    wm.emit('map', later);
    expect(reactiveOnes(later) === later.tree.length, 'a window was changed after the extension stopped');
});

test('nothing is done between signals: no timer looks again at the windows', () => {
    const wm = new WindowManager();
    const window = new MetaWindow('tivorel', 'tivorel-snow');
    const actor = new Actor(window);
    let listed = 0;
    const snow = new SnowWindows(wm, () => {
        listed++;
        return [actor];
    });
    snow.enable();
    const asked = window.asked;
    spin(300);
    expect(listed === 1 && window.asked === asked, `the windows were looked at ${listed} times, the snow's asked ${window.asked - asked} more times`);
    snow.disable();
});

// The extension as the shell loads it, with the name on a session bus.
test('the name is on the bus only while enabled, and only once the snow is watched for', () => {
    const wm = new WindowManager();
    let watchedWhenNamed = null;
    const bus = Gio.bus_get_sync(Gio.BusType.SESSION, null);
    const hasOwner = () => bus.call_sync('org.freedesktop.DBus', '/org/freedesktop/DBus', 'org.freedesktop.DBus',
        'NameHasOwner', new GLib.Variant('(s)', [BUS_NAME]), null, Gio.DBusCallFlags.NONE, -1, null).deep_unpack()[0];
    const watch = Gio.bus_watch_name_on_connection(bus, BUS_NAME, Gio.BusNameWatcherFlags.NONE,
        () => (watchedWhenNamed = wm.handlerCount > 0), null);
    globalThis.global = {window_manager: wm, get_window_actors: () => []};
    const extension = imports.extension.init();
    const waitFor = done => {
        const until = GLib.get_monotonic_time() + 5000000;
        while (!done() && GLib.get_monotonic_time() < until)
            GLib.main_context_default().iteration(false);
    };

    extension.enable();
    waitFor(() => watchedWhenNamed !== null);
    expect(watchedWhenNamed === true, watchedWhenNamed === null ? 'the name never came' : 'named before the snow was watched for');
    extension.disable();
    waitFor(() => !hasOwner());
    expect(!hasOwner(), 'the name stayed after the extension stopped');
    expect(wm.handlerCount === 0, 'handlers left connected');
    Gio.bus_unwatch_name(watch);
});

print(`${passed} passed, ${failed} failed`);
if (failed > 0)
    imports.system.exit(1);
