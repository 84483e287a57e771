/*
 * Sets up the race program and answers the framework's hooks for hosting and joining. game_init
 * caps the frame rate, builds the menu and loads the settings and rules. It then fills zero
 * network intervals with defaults and adds the scheme and species lists, which need what was
 * loaded. The host and client hooks reset slot 0 and the peer records when a session starts. When
 * a session ends they tell the other side before carts and projectiles are cleared.
 */
#include "game/game.h"

#include "base/modules.h"
#include "framework/arb.h"
#include "framework/menu.h"
#include "game/control_bindings.h"
#include "game/network_play.h"
#include "game/packets.h"
#include "game/planet.h"
#include "game/projectile.h"
#include "game/race_start.h"
#include "game/settings.h"

const std::string build_tag = "dev";
const std::string speciesNames[kSpeciesCount] = {"Fox", "Ermine"};
const std::string musicTracks[kMusicTracks] = {
    "data/zorblitRally/music/Divive - A.ogg",
    "data/zorblitRally/music/Divive - B.ogg",
    "data/zorblitRally/music/Divive - C.ogg",
    "data/zorblitRally/music/Divive - D.ogg",
};

static const float kFrameRateCap = 100.0f;
static const uint8_t kDefaultRosterInterval = 23;
static const uint8_t kDefaultUpdateInterval = 4;

cGame::cGame() = default;

// The records go last to first, as members do.
cGame::~cGame()
{
    delete_track(&track);
    delete world;
}

player_record* cGame::player(int slot)
{
    return slot >= 0 && slot < kPlayerSlots ? &players[slot] : nullptr;
}

std::string credits_text()
{
    static const char* const people[3][2] = {
        {"The Zorblit Code Crew", "code, game design"},
        {"The Zorblit Art Crew", "art, game design"},
        {"The Zorblit Sound Crew", "music"},
    };
    std::string text;
    // Lines are joined with "\n" only between entries, so the text has no trailing newline.
    for (int i = 0; i < 3; ++i) {
        if (i > 0) text += "\n";
        text += std::string("#C0488") + people[i][0] + "#C5558 - " + people[i][1];
    }
    return text;
}

void cGame::game_init()
{
    system_interface* system = __mSystem_instance()->interface_table;
    if (system) system->set_fps_cap(&kFrameRateCap);
    menu->setup("Zorblit Rally - " + build_tag, credits_text(), settings_record.player_name, nullptr);
    // Settings are read here, so the checks below turn an interval read as 0 into 23 or 4.
    program_startup("zorblitRally.ini", "data/zorblitRally/rules.ini", "zorblitRally.servers");
    if (settings_record.roster_interval == 0) settings_record.roster_interval = kDefaultRosterInterval;
    if (settings_record.update_interval == 0) settings_record.update_interval = kDefaultUpdateInterval;
    chat.anchor_top = true;
    chat.lines_offset = 80;
    // Runs after program_startup, because the scheme list comes from the loaded rules and the
    // player name from the loaded settings.
    add_menu_options();
    load_game_resources();
}

void cGame::game_shutdown()
{
    delete world;
    // Clearing the pointer makes the destructor's later delete world do nothing.
    world = nullptr;
    save_servers_file();
}

DSParray<std::string>* control_scheme_names(const cArbData* rules)
{
    // A new array is built on each call and returned to the caller.
    DSParray<std::string>* names = new DSParray<std::string>(false);
    for (const cArbData* scheme : control_schemes(rules)) names->insert(new std::string(scheme->name));
    return names;
}

static void add_button_list(cVantorMenu* menu, const std::string& title, uint16_t* selection,
                            DSParray<std::string>* options)
{
    menu->button_lists.insert(new cVantorMenu::ButtonList(selection, title, options));
}

void cGame::add_menu_options()
{
    if (settings_record.player_name[0] == 0)
        copy_player_name(settings_record.player_name, __mNetwork_instance()->host_name);
    // The menu writes the chosen position straight into settings_record. control_scheme is a
    // position in control_schemes' filtered list, which find_control_scheme reads back.
    add_button_list(menu, "Selected Control Scheme", &settings_record.control_scheme, control_scheme_names(rules));
    DSParray<std::string>* species = new DSParray<std::string>(false);
    for (const std::string& name : speciesNames) species->insert(new std::string(name));
    add_button_list(menu, "Selected Species", &settings_record.species, species);
}

void cGame::on_client_joined()
{
    // Both slots stay unknown until the host's welcome names them.
    own_slot = kNoSlot;
    host_slot = kNoSlot;
    start_joining(this);
}

void cGame::on_client_leave()
{
    leave_race(this);
    czrpBare quit(kPacketClientQuit);
    // On a client, player 0's link is the connection to the host, so the quit goes there before
    // carts and projectiles are cleared.
    send_packet(kAllConnections, &player(0)->link, &quit);
    clear_carts();
    clear_projectiles();
}

void cGame::on_host_started()
{
    // Every record and unseated entry is reset so nothing from an earlier session remains. The
    // host then takes slot 0, marked with kAllConnections, which boot_client and send_to_player
    // treat as no peer connection.
    for (player_record& record : players) record.state = kSlotFree;
    for (UnseatedPeer& peer : unseated) peer = UnseatedPeer();
    own_slot = 0;
    player_record& own = *player(0);
    own.link.slot_index = 0;
    own.link.connection_id = kAllConnections;
    own.state = kSlotInUse;
    own.clear_roster(settings_record.player_name, uint8_t(settings_record.species));
    host_slot = kNoSlot;
}

// The clients hear of the end before the slots are cleared, so the 104 still
// reaches every joined one.
void cGame::on_host_stop()
{
    leave_race(this);
    czrpBare booted(kPacketBooted);
    send_to_all(this, &booted);
    for (player_record& record : players) record.state = kSlotFree;
    clear_carts();
    clear_projectiles();
}

void cGame::send_join_request()
{
    czrpRequestJoin request(settings_record.player_name, settings_record.species);
    send_packet(kAllConnections, &player(0)->link, &request);
}
