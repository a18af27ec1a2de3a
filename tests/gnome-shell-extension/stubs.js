/* exported Emitter, Actor, MetaWindow, WindowManager */
// Stand-ins for the few Meta, Shell and Clutter objects the extension uses,
// with their signals as the shell emits them. An object refuses to connect a
// signal it does not have, as GObject does.

var Emitter = class {
    constructor(signals) {
        this._signals = signals;
        this._handlers = new Map();
        this._nextId = 1;
    }

    connect(signal, handler) {
        if (!this._signals.includes(signal.replace(/^notify::.*/, 'notify')))
            throw new Error(`No signal '${signal}' on object`);
        this._handlers.set(this._nextId, {signal, handler});
        return this._nextId++;
    }

    disconnect(id) {
        if (!this._handlers.delete(id))
            throw new Error(`No handler ${id} to disconnect`);
    }

    emit(signal, ...args) {
        for (const {signal: s, handler} of [...this._handlers.values()]) {
            if (s === signal)
                handler(this, ...args);
        }
    }

    get handlerCount() {
        return this._handlers.size;
    }
};

var MetaWindow = class {
    constructor(wmClass, instance) {
        this.wmClass = wmClass;
        this.instance = instance;
        this.asked = 0;
    }

    get_wm_class() {
        this.asked++;
        return this.wmClass;
    }

    get_wm_class_instance() {
        this.asked++;
        return this.instance;
    }
};

// A Clutter actor of GNOME 43 ("actor-added") or 44 ("child-added" too).
var Actor = class extends Emitter {
    constructor(metaWindow = null, childSignals = ['actor-added']) {
        super(['notify', 'destroy', ...childSignals]);
        this._childSignals = childSignals;
        this._metaWindow = metaWindow;
        this._reactive = true;
        this._children = [];
    }

    get reactive() {
        return this._reactive;
    }

    set reactive(value) {
        if (value === this._reactive)
            return;
        this._reactive = value;
        this.emit('notify::reactive');
    }

    get_meta_window() {
        return this._metaWindow;
    }

    get_children() {
        return [...this._children];
    }

    add_child(child) {
        this._children.push(child);
        for (const s of this._childSignals)
            this.emit(s, child);
    }

    // This actor and all it holds.
    get tree() {
        return [this, ...this._children.flatMap(c => c.tree)];
    }
};

var WindowManager = class extends Emitter {
    constructor() {
        super(['map', 'destroy']);
    }
};
