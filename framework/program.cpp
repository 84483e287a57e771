/*
 * Runs the program as a state machine over program_state: the menu, a lobby and a race for the
 * host and the client. update_program sends each frame to the menu or to the game's hooks for the
 * current state, and in lobby and race states then moves the particles. The render functions
 * choose what to draw by the same state. program_startup must run before the menu is used, because
 * it builds the particle shaders, the rules and the server list. host_server and join_server move
 * from the menu into a lobby, and leave_as_client and stop_hosting return to the menu, clearing
 * chat and particles.
 */
#include "framework/program.h"

#include <cstdio>
#include <cstring>

#include "base/fileops.h"
#include "base/input_names.h"
#include "base/modules.h"
#include "framework/arb.h"
#include "framework/menu.h"
#include "framework/server_list.h"
#include "scene/shader_set.h"

static const char* const kLocalFolder = "local";

// The network table, or null when no network module is bound.
static network_interface* server_table()
{
    return *__mNetwork_instance()->server->table;
}

static network_interface* client_table()
{
    return *__mNetwork_instance()->client->table;
}

static std::string local_path(const std::string& name)
{
    // For example, "x" becomes "local/x".
    return std::string(kLocalFolder) + "/" + name;
}

// The menu exists from construction and is deleted in the destructor. rules stays null until
// program_startup.
cVantorProgramP2P::cVantorProgramP2P() : menu(new cVantorMenu) {}

cVantorProgramP2P::~cVantorProgramP2P()
{
    delete menu;
    delete rules;
}

bool cVantorProgramP2P::am_server() const
{
    return program_state == kStateHostLobby || program_state == kStateHostRace;
}

void cVantorProgramP2P::program_startup(std::string local_rules_name, std::string source_rules_path,
                                        std::string servers_file)
{
    servers_file_name = servers_file;
    // The old set is deleted first so a repeated start-up does not leak it; the particle system
    // deletes the last set when it is destroyed.
    delete particles.shaders;
    particles.shaders = create_unlit_shader_set();
    __mFileOps_create_directory(kLocalFolder);
    const bool has_source = __mFileOps_file_exists(source_rules_path.c_str());
    // A missing source only prints an error, and the rules are then read from the local path.
    if (!has_source) printf("ERROR: %s\n", "there is no source rules.ini");
    const std::string rules_path = local_path(local_rules_name);
    // A start that cannot write the copy still plays by the rules; the copy
    // says why it failed, and the next start that can write makes it.
    const bool copy_failed = has_source && !__mFileOps_file_exists(rules_path.c_str()) &&
                             !__mFileOps_file_copy_reported(rules_path.c_str(), source_rules_path.c_str());
    delete rules;
    // A local copy that already exists is never replaced, so later changes to the source do not
    // reach it. The source is read directly only when a needed copy could not be made.
    rules = new cArbData(copy_failed ? source_rules_path : rules_path);
    // This runs after the rules are loaded, because the fallback list comes from them.
    read_servers(local_path(servers_file_name));
    menu->initialised = true;
    // The comparison is exact and case-sensitive; any other text, including "yes", leaves textures
    // loading.
    dont_load_textures = get_dont_load_textures(rules) == "YES";
}

// Once written, the servers file wins over the rules' "Servers" list.
void cVantorProgramP2P::read_servers(const std::string& servers_path)
{
    if (__mFileOps_file_exists(servers_path.c_str())) {
        // A file that exists but yields no names still returns here, so the rules' list is not
        // used.
        for (const std::string& name : read_server_list(servers_path)) menu->add_server(name);
        return;
    }
    for (const cArbElement* element = rules->field("Servers"); element; element = element->next)
        menu->add_server(element->text);
}

void cVantorProgramP2P::save_servers_file()
{
    // An empty list writes nothing, so an existing file is left as it was.
    if (menu->server_names.count() > 0 && !servers_file_name.empty()) {
        std::vector<std::string> names;
        for (uint32_t i = 0; i < menu->server_names.count(); ++i) names.push_back(*menu->server_names.get(i));
        write_server_list(local_path(servers_file_name), names);
    }
    network_interface* network = client_table();
    if (network && network->net_is_client()) network->net_stop_client();
}

void cVantorProgramP2P::update_program(float* frame_seconds)
{
    switch (program_state) {
    case kStateMenu: {
        if (__mInput_instance()->interface_table->digital_pressed(kInputEscape)) {
            quit = true;
            return;
        }
        // Any choice other than hosting or nothing is taken as an index into the menu's server
        // names.
        const uint16_t choice = menu->update(*frame_seconds);
        if (choice == kMenuHostGame)
            host_server();
        else if (choice != kMenuNothing)
            join_server(choice);
        return;
    }
    case kStateHostLobby:
    case kStateClientLobby:
        update_lobby(*frame_seconds, am_server());
        move_particles(*frame_seconds);
        return;
    case kStateHostRace:
    case kStateClientRace:
        update_race(*frame_seconds, am_server());
        move_particles(*frame_seconds);
        return;
    default:
        return;
    }
}

void cVantorProgramP2P::move_particles(float dt)
{
    const cUserView* view = first_view();
    if (view)
        particles.update(dt, view->camera_position, view->camera_rotation);
    else
        particles.update(dt, cVector3D(0, 0, 0), cMatrix3D());
}

cUserView* cVantorProgramP2P::first_view() const
{
    // views.get(0) is used when the views list is non-empty; otherwise default_view is returned.
    return views.count() > 0 ? views.get(0) : default_view;
}

void cVantorProgramP2P::reset_camera()
{
    // This uses views.get(0) rather than first_view, so the default view is left untouched.
    cUserView* view = views.get(0);
    if (!view) return;
    view->camera_position = cVector3D(0, 0, 0);
    view->camera_rotation = cMatrix3D();
}

void cVantorProgramP2P::host_server()
{
    network_interface* network = server_table();
    // A return of 0 means the server started. Any failure sets quit instead of going back to the
    // menu. The camera is reset either way.
    if (network && network->net_start_server() == 0) {
        program_state = kStateHostLobby;
        on_host_started();
    } else {
        printf("Could not open server...\n");
        quit = true;
    }
    reset_camera();
}

void cVantorProgramP2P::join_server(uint16_t index)
{
    const std::string* server = menu->server_names.get(index);
    // An index past the list does nothing, leaving the state unchanged.
    if (!server) return;
    joined_host = *server;
    network_interface* network = client_table();
    if (network && network->net_start_client(joined_host.c_str()) == 0) {
        program_state = kStateClientLobby;
        // The state and hook come before the join request is sent.
        on_client_joined();
        send_join_request();
        // The server's state entry becomes 0 after a successful start and 1 after a failure.
        menu->server_states.data()[index] = 0;
    } else {
        printf("Could not connect to server - bailing out.\n");
        menu->server_states.data()[index] = 1;
    }
    reset_camera();
}

void cVantorProgramP2P::leave_as_client()
{
    // The hook runs before joined_host is cleared, so it can still read the host.
    on_client_leave();
    joined_host.clear();
    program_state = kStateMenu;
    network_interface* network = client_table();
    if (network && network->net_is_client()) network->net_stop_client();
    // This resets the phase so the next join waits for a welcome again.
    join_phase = 0;
    chat.clear();
    particles.clear();
}

void cVantorProgramP2P::stop_hosting()
{
    on_host_stop();
    program_state = kStateMenu;
    network_interface* network = server_table();
    if (network && network->net_is_server()) network->net_stop_server();
    chat.clear();
    particles.clear();
}

void cVantorProgramP2P::add_chat_line(std::string text)
{
    chat.add_line(text);
}

std::string cVantorProgramP2P::chat_console_input(float dt)
{
    return chat.input(dt, __mInput_instance()->interface_table);
}

std::string cVantorProgramP2P::get_network_name()
{
    const char* address = __mNetwork_instance()->host_addresses[0];
    // strnlen bounds the read to the array size, so an address that fills the buffer without a
    // terminator still yields a bounded string.
    return std::string(address, strnlen(address, sizeof __mNetwork_instance()->host_addresses[0]));
}

void cVantorProgramP2P::render_view_scene()
{
    if (program_state == kStateHostRace || program_state == kStateClientRace) render_race_scene();
}

void cVantorProgramP2P::render_view_effects(cViewReference* view)
{
    if (program_state != kStateHostRace && program_state != kStateClientRace) return;
    render_race_effects(view, am_server());
    const cUserView* first = first_view();
    // The facing comes from the first view's rotation, not from the view being drawn, and the
    // first light is passed.
    if (first) particles.draw(first->camera_rotation, lights.get(0));
}

void cVantorProgramP2P::render_overlay(cViewReference* view)
{
    modGraphics* graphics = __mGraphics_instance();
    switch (program_state) {
    case kStateMenu:
        menu->draw();
        return;
    case kStateHostLobby:
    case kStateClientLobby:
        render_lobby_screen(view, am_server());
        break;
    case kStateHostRace:
    case kStateClientRace:
        render_race_hud(view, am_server());
        break;
    default:
        return;
    }
    // The chat is drawn over the lobby and the race only, because the menu case returns before
    // this line.
    chat.draw(graphics->text, graphics->window_width, graphics->window_height);
}
