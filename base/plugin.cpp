/*
 * Loads the shared libraries of a folder as plug-ins, each needing six named exports, and keeps
 * them in one list whose indexes serve as plug-in ids. `__mCore_open` adds the list itself as the
 * "Modules" init parameter, loads the "plugin" folder, then binds each module kind to the first
 * compatible "Module" plug-in whose prerequisites are met. A plug-in's initialize runs lazily, on
 * its first successful export lookup, and is handed the shared init-parameter map. So parameters
 * must be added before anything looks an export up. At exit the list is emptied, shutting down
 * initialised plug-ins before the libraries unload.
 */
#include "base/plugin.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/fileops.h"
#include "base/modules.h"
#include "base/os/os.h"
#include "base/strings.h"

static DSParray<cPlugin> pluginList(false);
static DSPrefHashMap<void> pluginInitParameters;
static DSPhashMap<void> uniquePointers(false);

cPlugin::cPlugin(void* library, PluginInitialize initialize, PluginShutdown shutdown, PluginGetText name,
                 PluginGetText purpose, PluginCompatibility compatibility, PluginPrerequisites prerequisites)
    : library(library), initialize(initialize), shutdown(shutdown), get_plugin_name(name),
      get_plugin_purpose(purpose), get_plugin_compatibility(compatibility), get_plugin_prereqs(prerequisites)
{
    // This calls into the library already, so a library whose name export misbehaves fails here,
    // before the plug-in is listed.
    printf("loading plugin: %s\n", get_plugin_name());
}

cPlugin::~cPlugin()
{
    // Shutdown runs only for a plug-in whose initialize returned true.
    if (initialised) shutdown();
    os_library_close(library);
}

void* cPlugin::lookup(const char* export_name)
{
    void* function = os_library_symbol(library, export_name);
    if (!function) return nullptr;
    // A false initialize leaves initialised clear, so each later lookup with an existing export
    // calls initialize again. An export that is missing never triggers it.
    if (!initialised) initialised = initialize(&pluginInitParameters);
    return initialised ? function : nullptr;
}

// ---- folder scan

// The failure line, then the reason in the system loader's words, so that a
// player can tell what is missing.
static void report_load_failure(const char* file_name, const char* reason)
{
    printf("ERROR: Attempt to load module %s failed\n", file_name);
    printf("ERROR: %s\n", reason);
}

static void load_plugin(const char* folder, const char* file_name)
{
    const std::string path = std::string(folder) + "/" + file_name;
    // A too-long path is reported in the loader's failure form and nothing is opened.
    if (path.size() >= size_t(kMaxPathBytes)) {
        report_load_failure(file_name, (path + ": the path is longer than the loader takes").c_str());
        return;
    }
    void* library = os_library_open(path.c_str());
    void* exports[6] = {};
    static const char* const names[6] = {"initialize", "shutdown", "get_plugin_name", "get_plugin_purpose",
                                         "get_plugin_compatibility", "get_plugin_prereqs"};
    bool complete = library != nullptr;
    // All six exports are required. The loop stops at the first missing one, and os_library_error
    // then describes that symbol.
    for (int i = 0; complete && i < 6; ++i) complete = (exports[i] = os_library_symbol(library, names[i])) != nullptr;
    if (!complete) {
        report_load_failure(file_name, os_library_error());
        os_library_close(library);
        return;
    }
    // The insertion order here fixes each plug-in's id, which is its index in pluginList.
    pluginList.insert(new cPlugin(library, PluginInitialize(exports[0]), PluginShutdown(exports[1]),
                                  PluginGetText(exports[2]), PluginGetText(exports[3]),
                                  PluginCompatibility(exports[4]), PluginPrerequisites(exports[5])));
}

// Loads every plug-in file of the folder; the number of them, loaded or not.
static int load_plugins(const char* folder)
{
    int found = 0;
    // Files ending in ".so" are collected. Each node and its name are freed as the walk passes
    // them, so the count includes files that failed to load.
    FileNameNode* node = __mFileOps_collect_files(folder, ".so");
    while (node) {
        load_plugin(folder, node->name);
        ++found;
        FileNameNode* next = node->next;
        delete[] node->name;
        delete node;
        node = next;
    }
    return found;
}

void __mCore_parse_folder_for_plugins(const char* folder)
{
    load_plugins(folder);
}

// ---- module binding

struct ModuleKind {
    const char* kind;
    const char* connect_export;
    const char* missing_message;
    // How many pointer-sized slots the interface structure has, so the table allocated for connect
    // holds the whole structure.
    size_t slots;
    // Returns the address of the engine singleton's interface_table. A non-null value there marks
    // the kind as already bound.
    void** (*table_member)();
};

static const ModuleKind moduleKinds[] = {
    {"GRAPHICS", "connect_graphics_interface", "Could not grab graphics interface from ",
     sizeof(graphics_interface) / sizeof(void*),
     [] { return reinterpret_cast<void**>(&__mGraphics_instance()->interface_table); }},
    {"INPUT", "connect_input_interface", "Could not grab input interface from ",
     sizeof(input_interface) / sizeof(void*),
     [] { return reinterpret_cast<void**>(&__mInput_instance()->interface_table); }},
    {"SYSTEM", "connect_system_interface", "Could not grab system interface from ",
     sizeof(system_interface) / sizeof(void*),
     [] { return reinterpret_cast<void**>(&__mSystem_instance()->interface_table); }},
    {"NET", "connect_network_interface", "Could not grab net interface from ",
     sizeof(network_interface) / sizeof(void*),
     [] { return reinterpret_cast<void**>(&__mNetwork_instance()->interface_table); }},
    {"AUDIO", "connect_sound_interface", "Could not grab sound interface from ",
     sizeof(sound_interface) / sizeof(void*),
     [] { return reinterpret_cast<void**>(&__mAudio_instance()->interface_table); }},
};

using ConnectInterface = void* (*)(void* table);

static bool prerequisites_met(cPlugin* plugin)
{
    DSParray<std::string> names(false);
    plugin->get_plugin_prereqs(names);
    // A plug-in that names no prerequisites always passes. Otherwise one initialised plug-in whose
    // name equals any listed name is enough.
    if (names.count() == 0) return true;
    for (uint32_t r = 0; r < pluginList.count(); ++r) {
        cPlugin* candidate = pluginList.get(r);
        if (!candidate->initialised) continue;
        for (uint32_t n = 0; n < names.count(); ++n)
            if (*names.get(n) == candidate->get_plugin_name()) return true;
    }
    return false;
}

// Binds one kind to the plug-in; a plug-in that cannot hand over its
// interface leaves the kind unbound for a later plug-in.
static bool bind_kind(cPlugin* plugin, const ModuleKind& kind)
{
    void** member = kind.table_member();
    // The lookup also initialises the plug-in on its first use. So a null here means either no
    // such export or a failed initialize.
    auto connect = ConnectInterface(plugin->lookup(kind.connect_export));
    if (!connect) {
        printf("ERROR: %s%s\n", kind.missing_message, plugin->get_plugin_name());
        return false;
    }
    void* table = malloc(kind.slots * sizeof(void*));
    *member = table;
    // The table is stored in the singleton before connect fills it.
    connect(table);
    return true;
}

static bool bind_step(cPlugin* plugin)
{
    // Only plug-ins whose purpose is exactly "Module" bind, and the case matters.
    if (strcmp(plugin->get_plugin_purpose(), "Module") != 0) return false;
    if (!prerequisites_met(plugin)) return false;
    bool bound = false;
    for (const ModuleKind& kind : moduleKinds)
        if (!*kind.table_member() && plugin->get_plugin_compatibility(kind.kind)) bound |= bind_kind(plugin, kind);
    return bound;
}

static void bind_modules()
{
    bool changed;
    do {
        changed = false;
        // Binding initialises a plug-in, and that can satisfy another's prerequisites, so passes
        // repeat until one binds nothing. Each productive pass fills at least one of the five
        // empty tables, so there are at most six passes.
        for (uint32_t i = 0; i < pluginList.count(); ++i) changed |= bind_step(pluginList.get(i));
    } while (changed);
}

static const char* const kPluginFolder = "plugin";

// The folder is relative to the working folder, so a program started from
// anywhere else finds no plug-ins; the line says where it looked. A plug-in
// that was found and failed has said why itself.
static void report_plugin_folder()
{
    const std::string working = os_working_folder();
    const std::string folder = working.empty() ? kPluginFolder : working + "/" + kPluginFolder;
    printf("ERROR: Plug-ins are looked for in %s: start the program from its own folder, as ./play.sh does\n",
           folder.c_str());
}

static void report_unbound_modules(bool plugins_found)
{
    const bool graphics = __mGraphics_instance()->interface_table;
    const bool input = __mInput_instance()->interface_table;
    const bool system = __mSystem_instance()->interface_table;
    // The folder hint appears only when not one plug-in file was found and a required kind is
    // unbound. Net and audio are never reported.
    if (!plugins_found && (!graphics || !input || !system)) report_plugin_folder();
    if (!graphics) printf("ERROR: %s%s\n", "No graphics module successfully bound", "");
    if (!input) printf("ERROR: %s%s\n", "No input module successfully bound", "");
    if (!system) printf("ERROR: %s%s\n", "No system module successfully bound", "");
}

// Plug-ins are shut down at exit, but before the shared libraries are
// finalised: left to the list's static destructor, a plug-in's shutdown could
// run after the libraries it calls (SDL would destroy a GL context whose
// library is already gone). A handler registered once main runs comes first.
static void release_plugins()
{
    pluginList.clear();
}

bool __mCore_open()
{
    // The static initialiser registers the handler once, even if `__mCore_open` is called again.
    static const bool releasedAtExit = atexit(release_plugins) == 0;
    (void)releasedAtExit;
    // This must come before bind_modules, whose lookups run each plug-in's initialize with the
    // parameter map.
    __mCore_add_plugin_init_parameter("Modules", &pluginList);
    const bool plugins_found = load_plugins(kPluginFolder) > 0;
    bind_modules();
    report_unbound_modules(plugins_found);
    return true;
}

void __mCore_close()
{
}

void* __mCore_add_plugin_init_parameter(const char* name, void* value)
{
    // The key is the name's hash alone, so two names with the same hash share one entry.
    return pluginInitParameters.insert(value, __mystring_hash(name));
}

int __mCore_get_plugin_count()
{
    return int(pluginList.count());
}

// ---- queries by id

static cPlugin* plugin_by_id(int16_t id)
{
    // Valid ids run from 0 to count - 1. A negative id, such as the -1 from
    // `__mCore_get_first_valid_plugin`, is reported and yields null.
    if (id >= 0 && id < __mCore_get_plugin_count()) return pluginList.get(uint32_t(id));
    char number[16];
    snprintf(number, sizeof number, "%d", id);
    printf("ERROR: %s%s\n", "Invalid plugin Id", number);
    return nullptr;
}

int16_t __mCore_get_first_valid_plugin(const char* purpose, const char* text)
{
    for (uint32_t i = 0; i < pluginList.count(); ++i) {
        cPlugin* plugin = pluginList.get(i);
        if (strcmp(plugin->get_plugin_purpose(), purpose) != 0) continue;
        // A null text accepts the first plug-in with the purpose, whatever it is compatible with.
        // The index narrows to int16_t.
        if (!text || plugin->get_plugin_compatibility(text)) return int16_t(i);
    }
    return -1;
}

const char* __mCore_get_plugin_name(int16_t id)
{
    cPlugin* plugin = plugin_by_id(id);
    return plugin ? plugin->get_plugin_name() : "INVALID";
}

const char* __mCore_get_plugin_purpose(int16_t id)
{
    cPlugin* plugin = plugin_by_id(id);
    return plugin ? plugin->get_plugin_purpose() : "INVALID";
}

bool __mCore_check_plugin_compatibility(int16_t id, const char* text)
{
    cPlugin* plugin = plugin_by_id(id);
    return plugin && plugin->get_plugin_compatibility(text);
}

void* __mCore_get_plugin_function(int16_t id, const char* export_name)
{
    cPlugin* plugin = plugin_by_id(id);
    return plugin ? plugin->lookup(export_name) : nullptr;
}

uint8_t __mCore_call_plugin_function(int16_t id, const char* export_name, void* argument)
{
    auto function = reinterpret_cast<uint8_t (*)(void*)>(__mCore_get_plugin_function(id, export_name));
    // Returns 0 for a bad id, a missing export or a failed initialize, which the caller cannot
    // tell apart from the function returning 0.
    return function ? function(argument) : 0;
}

void* __mCore_store_unique_pointer(void* pointer, int key)
{
    // The first non-null pointer stored for a key stays. Later ones are ignored but still
    // returned. A negative key becomes a large unsigned one, so -1 is 4294967295.
    if (pointer && !uniquePointers.find(uint32_t(key))) uniquePointers.insert(pointer, uint32_t(key));
    return pointer;
}

void* __mCore_get_unique_pointer(int key)
{
    return uniquePointers.find(uint32_t(key));
}
