#!/usr/bin/env python3
"""Writes what a designer places in the city, assets/scenes/DriveCity.json, from the layout's
grid: spawn points, the tutorial spawn point, coins along the avenues, fuel stations, teleport
gates with their start spots, speed cameras, event destinations, the camera, the traffic
system, the driving screen and the ambient sounds. The driving screen's dashboard and on-screen
controls are taken over from the driving range's. Run after generate_layout.py:
    python3 content/city/generate_scene.py
"""
import copy
import json
import os

ROOT = os.path.join(os.path.dirname(__file__), "..", "..")
HALF, SPACING = 1200.0, 150.0
CARS = ["Car01_Pico", "Car02_Metro", "Car03_Avenue", "Car04_Voyager", "Car05_Corsa", "Car06_Ranger", "Car07_Cargo",
        "Car08_Summit", "Car09_Thunder", "Car10_Gravel"]


def rt(pos=(0, 0), size=(100, 100), amin=(0.5, 0.5), amax=None):
    return {"type": "RectTransform", "fields": {"anchorMin": list(amin), "anchorMax": list(amax or amin),
                                                 "anchoredPosition": list(pos), "sizeDelta": list(size)}}


def text(t, size=40, color="#FFFFFFFF", align="MiddleCenter"):
    return {"type": "Text", "fields": {"text": t, "fontSize": size, "alignment": align, "color": color, "raycastTarget": False}}


def label(name, t, pos, size, fsize=40, color="#FFFFFFFF", amin=(0.5, 0.5), tag=None, extra=None):
    o = {"name": name, "components": [rt(pos, size, amin), text(t, fsize, color)]}
    if tag:
        o["tag"] = tag
    if extra:
        o["components"] += extra
    return o


def button(name, caption, pos, size, color, calls, amin=(0.5, 0.5), fsize=44):
    return {"name": name,
            "components": [rt(pos, size, amin), {"type": "Image", "fields": {"color": color}},
                           {"type": "Button", "fields": {"onClick": calls}}],
            "children": [{"name": "Label", "components": [rt((0, 0), (0, 0), (0, 0), (1, 1)), text(caption, fsize)]}]}


def call(target, comp, op, arg=None):
    c = {"target": target, "component": comp, "operation": op}
    if arg is not None:
        c["arg"] = arg
    return c


def trigger(size, center=(0, 0, 0)):
    return {"type": "BoxCollider", "fields": {"size": list(size), "center": list(center), "isTrigger": True}}


def grid(i):
    return -HALF + SPACING * i


def main():
    objects = []
    canvas = "DriveCanvas Online"

    # ---- camera, light, sounds ---------------------------------------------------------------
    objects.append({"name": "ChaseCamera", "tag": "MainCamera", "position": [0, 6, -1150], "components": [
        {"type": "Camera", "fields": {"backgroundColor": "#9CC4EAFF", "farClipPlane": 2500, "cullDistance": 650}},
        {"type": "ChaseCamera"},
        {"type": "AudioListener"}]})
    objects.append({"name": "Sun", "rotation": [48, -35, 0], "components": [{"type": "Light", "fields": {"intensity": 1.0}}]})
    objects.append({"name": "Ambient Sounds", "position": [0, 10, 0], "components": [
        {"type": "AudioSource", "fields": {"volume": 0.4}},
        {"type": "OneshotSoundRandomizer", "fields": {"Clips": ["sounds/CityHorn", "sounds/CityBird", "sounds/CitySiren"]}}]})
    objects.append({"name": "FPS", "components": [{"type": "FPS"}]})
    # The small box in the bottom-left corner naming the place, drawn in the GUI pass.
    objects.append({"name": "Place Box", "components": [{"type": "CarCustomizationGamePlay", "fields": {
        "text": "DRIVE CITY - FREE ROAM", "color": "#FFE9A8FF", "offsetX": 0, "offsetY": 0.5, "boxW": 150, "boxH": 20,
        "messagePermanent": True, "boxPosition": [40, 28]}}]})
    objects.append({"name": "OnlineRoomManager", "components": [{"type": "OnlineRoomManager"}]})
    objects.append({"name": "Traffic", "components": [{"type": "TrafficSystem", "fields": {
        "carCount": 30, "spawnMinDistance": 50, "spawnMaxDistance": 260, "despawnDistance": 320}}]})

    # ---- spawn points: the right-hand lane of the avenue x = 0, heading north ------------------
    spawns = []
    points = {"name": "Spawn Points", "children": []}
    for k, j in enumerate([1, 4, 6, 9, 12, 14]):
        name = "Spawn Point %d" % k
        points["children"].append({"name": name, "position": [3.5, 0, grid(j) + SPACING / 2], "rotation": [0, 0, 0]})
        spawns.append("Spawn Points/" + name)
    points["children"].append({"name": "Tutorial Spawn Point", "position": [grid(0) + 75, 0, -HALF - 4], "rotation": [0, 90, 0],
                               "components": [{"type": "TutorialSpawnPoints"}]})
    objects.append(points)

    # ---- coins -------------------------------------------------------------------------------
    coins = {"name": "Coins", "children": []}
    n = 0
    for j in range(16):       # avenue x = 0, northbound lane
        for f in (0.35, 0.65):
            coins["children"].append({"name": "Coin %d" % n, "template": "City/Coin",
                                      "position": [3.5, 1.2, grid(j) + SPACING * f]})
            n += 1
    for i in range(16):       # avenue z = 0, eastbound lane
        coins["children"].append({"name": "Coin %d" % n, "template": "City/Coin", "position": [grid(i) + 75, 1.2, -3.5]})
        n += 1
    for i in range(12):       # the ring road's south side
        coins["children"].append({"name": "Coin %d" % n, "template": "City/Coin", "position": [grid(i) + 110, 1.2, -HALF - 4]})
        n += 1
    for s in range(8):        # the highway
        coins["children"].append({"name": "Coin %d" % n, "template": "City/Coin", "position": [HALF + 300 + 350 * s, 1.2, -6]})
        n += 1
    objects.append(coins)

    # ---- fuel stations: at the front of three open lots, beside an avenue ----------------------
    stations = {"name": "Fuel Stations", "children": []}
    for k, (x, z, yaw) in enumerate([(225, 24, 0), (grid(2) + 75, grid(9) + 24, 0), (grid(13) + 75, grid(6) + 24, 0)]):
        stations["children"].append({"name": "Fuel Station %d" % k, "template": "City/FuelStation", "position": [x, 0, z],
                                     "rotation": [0, yaw, 0]})
    objects.append(stations)

    # ---- the drag strip on the highway, and its gate --------------------------------------------
    strip = {"name": "Drag Strip", "children": []}
    spots = []
    for k, z in enumerate([-2.0, -6.0]):
        name = "Drag Start %d" % k
        strip["children"].append({"name": name, "position": [HALF + 400, 0.3, z], "rotation": [0, 90, 0], "components": [
            trigger((3.5, 3, 6), (0, 1.2, 0)),
            {"type": "TeleportDestinationSpawnpoint", "fields": {"raceManager": "DragRaceManager"}}]})
        spots.append("Drag Strip/" + name)
    strip["children"].append({"name": "Drag Finish Line", "position": [HALF + 400 + 402, 0, -6], "static": True,
                              "components": [trigger((2, 6, 24), (0, 3, 0)),
                                             {"type": "DragRaceFinishline", "fields": {
                                                 "raceTimer": "RaceClockTimer", "dragManager": "DragRaceManager"}}],
                              "children": [{"name": "Banner", "position": [0, 6, 0], "scale": [0.6, 1.2, 26], "static": True,
                                            "components": [{"type": "MeshRenderer", "fields": {"mesh": "box", "materials": ["City/White"]}}]},
                                           {"name": "Post L", "position": [0, 3, 13], "scale": [0.5, 6, 0.5], "static": True,
                                            "components": [{"type": "MeshRenderer", "fields": {"mesh": "cylinder", "materials": ["City/Dark"]}}]},
                                           {"name": "Post R", "position": [0, 3, -13], "scale": [0.5, 6, 0.5], "static": True,
                                            "components": [{"type": "MeshRenderer", "fields": {"mesh": "cylinder", "materials": ["City/Dark"]}}]}]})
    objects.append(strip)
    # The start countdown holds the cars; its end releases them and starts the race clock.
    objects.append({"name": "DragRaceManager", "components": [
        {"type": "CountdownTimer", "fields": {"duration": 3, "text": canvas + "/DragCountdown/Time",
                                              "textContainer": canvas + "/DragCountdown", "hideWhenStopped": True,
                                              "onCountdownEnd": [call("DragRaceManager", "DragRaceManager", "StartRace"),
                                                                 call("RaceClockTimer", "CountdownTimer", "StartTimer")]}},
        {"type": "DragRaceManager"}]})
    objects.append({"name": "RaceClockTimer", "components": [
        {"type": "CountdownTimer", "fields": {"duration": 600, "countDown": False, "format": 1,
                                              "text": canvas + "/RaceClock/Time", "textContainer": canvas + "/RaceClock"}}]})
    objects.append({"name": "Drag Teleporter", "template": "City/Gate", "position": [0, 0, grid(10) + 75],
                    "components": [{"type": "Teleportar", "fields": {"isDragRace": True}},
                                   {"type": "TeleportDestination", "fields": {"teleportDestinations": spots}}]})

    # ---- the parking area (levels) and its gate ----------------------------------------------
    parking = {"name": "Parking Levels", "position": [grid(6) + 75, 0, grid(1) + 75], "children": [],
               "components": [{"type": "ParkingLevelsManager", "fields": {"levels": []}}]}
    pspots = []
    # Five bays, each narrower and shorter than the one before. A hold's end pays the level and
    # then holds (leaving the bay and coming back wins nothing more) until the level is switched
    # on again by its button in the parking offer: one win a visit.
    bays = [(4.6, 7.6), (4.2, 6.9), (3.8, 6.3), (3.4, 5.8), (3.1, 5.4)]
    for k, (w, l) in enumerate(bays):
        lvl = "Parking Level %d" % k
        path = "Parking Levels/" + lvl
        parking["children"].append({"name": lvl, "active": False, "components": [
            {"type": "ParkingLevel", "fields": {"timer": path + "/Spot/Hold"}}], "children": [
            {"name": "Start", "position": [-50 + 25 * k, 0.3, -40], "rotation": [0, 0, 0],
             "components": [trigger((3.5, 3, 6), (0, 1.2, 0)),
                            {"type": "TeleportDestinationSpawnpoint", "fields": {"raceManager": "Parking Levels"}}]},
            {"name": "Bay", "position": [-50 + 25 * k, 0.03, 30], "scale": [w, 0.02, l], "static": True,
             "components": [{"type": "MeshRenderer", "fields": {"mesh": "box", "materials": ["City/Yellow"]}}]},
            {"name": "Spot", "position": [-50 + 25 * k, 1.5, 30],
             "components": [trigger((w, 3, l)), {"type": "ParkingSpot", "fields": {"timer": path + "/Spot/Hold"}}],
             "children": [{"name": "Hold", "components": [{"type": "CountdownTimer", "fields": {
                 "duration": 3, "startAgainAfterEnd": False, "endHoldsUntilRearm": True, "hideWhenStopped": True,
                 "text": canvas + "/ParkingHold/Time", "textContainer": canvas + "/ParkingHold",
                 "onCountdownEnd": [call("Parking Levels", "ParkingLevelsManager", "LevelWin")]}}]}]}]})
        parking["components"][0]["fields"]["levels"].append(path)
        pspots.append("Parking Levels/%s/Start" % lvl)
    objects.append(parking)
    objects.append({"name": "Parking Teleporter", "template": "City/Gate", "position": [grid(4) + 3.5, 0, grid(3) + 75],
                    "components": [{"type": "Teleportar", "fields": {"isParkingLevel": True}},
                                   {"type": "TeleportDestination", "fields": {"teleportDestinations": pspots}}]})

    # ---- speed cameras -----------------------------------------------------------------------
    cams = {"name": "Speed Cameras", "children": []}
    for k, (x, z, yaw) in enumerate([(0, grid(3) + 40, 0), (grid(5) + 40, 0, 90), (grid(16), grid(8) + 60, 0),
                                     (HALF + 1400, 0, 90), (grid(12), grid(12) + 40, 0)]):
        name = "Speed Camera %d" % k
        cams["children"].append({"name": name, "template": "City/SpeedCamera", "position": [x, 0, z],
                                 "rotation": [0, yaw, 0], "components": [
                                     {"type": "SpeedCamera", "fields": {"SpeedText": "Speed Cameras/%s/SpeedText" % name,
                                                                        "textCoins": canvas + "/SpeedCameraReward"}}]})
    objects.append(cams)

    # ---- event destinations ------------------------------------------------------------------
    dests = {"name": "Event Destinations", "children": []}
    for name, record, x, z in [("Lap Race Destination", "destinations/LapRace", grid(9) + 75, grid(13) + 24),
                               ("Time Attack Destination", "destinations/TimeAttack", grid(10) + 75, grid(6) + 24)]:
        path = "Event Destinations/" + name
        dests["children"].append({"name": name, "position": [x, 0, z], "components": [
            trigger((16, 4, 14), (0, 2, 0)),
            {"type": "DestinationPointManager", "fields": {
                "destinationPointObj": record, "racePanel": canvas + "/RacePanel",
                "raceTitle": canvas + "/RacePanel/Title", "raceDescription": canvas + "/RacePanel/Description",
                "race": canvas + "/RacePanel/Race", "cancel": canvas + "/RacePanel/Cancel", "raceType": path + "/Sign"}}],
            "children": [
                {"name": "Sign", "position": [0, 6, 0], "scale": [6, 2.4, 0.3],
                 "components": [{"type": "MeshRenderer", "fields": {"mesh": "box", "materials": ["City/Red"]}}]},
                {"name": "Ring", "position": [0, 0.05, 0], "scale": [14, 0.04, 14], "static": True,
                 "components": [{"type": "MeshRenderer", "fields": {"mesh": "cylinder", "materials": ["City/RedGlass"]}}]},
                {"name": "RaceMinimapIcon", "position": [0, 20, 0]}]})
        if name == "Lap Race Destination":
            dests["children"][-1]["components"].append({"type": "NavigationPoint"})
    objects.append(dests)
    objects.append({"name": "Map", "template": "Map/MapPanel"})

    # ---- the tutorial route ahead of its spawn point --------------------------------------------
    # Off until the spawner starts a player on the tutorial point, so its steps never stop others.
    tut = {"name": "Tutorial Route", "active": False, "children": []}
    for k, dx in enumerate([60, 170, 300]):
        tut["children"].append({"name": "Tutorial Step %d" % k, "position": [grid(0) + 75 + dx, 0, -HALF - 4],
                                "components": [trigger((4, 4, 14), (0, 2, 0)),
                                               {"type": "TutorialCheckpointTrigger", "fields": {
                                                   "tutorialMaster": canvas + "/Tutorial", "actionType": 1,
                                                   "tutorialPopupNumber": k}}]})
    objects.append(tut)

    # ---- the driving screen ------------------------------------------------------------------
    rng = json.load(open(os.path.join(ROOT, "assets/scenes/DrivingRange.json")))
    drive = next(o for o in rng["objects"] if o["name"] == "DriveCanvas")
    dash_fields = next(c for c in drive["components"] if c["type"] == "Dashboard")["fields"]
    mc_fields = dict(next(c for c in drive["components"] if c["type"] == "MobileControls")["fields"])
    mc_fields.pop("keyboardHelp", None)  # the range's keys line; the city has none
    rename = lambda d: {k: v.replace("DriveCanvas/", canvas + "/") for k, v in d.items()}
    hud_children = [copy.deepcopy(c) for c in drive["children"] if c["name"] in ("Dashboard", "Controls")]

    top = (0.5, 1)
    top_left = (0, 1)
    # The top edge's middle stays free for the banner ad the spawner asks for (900 x 140 at the
    # top centre): money and the odometer sit in a box at the top left, GARAGE and RECOVER below.
    hud_children += [
        {"name": "TopBar", "components": [rt((220, -100), (440, 200), top_left), {"type": "Image", "fields": {"color": "#00000060", "raycastTarget": False}}]},
        label("Money", "0", (220, -55), (400, 90), 56, "#FFD040FF", top_left, extra=None),
        label("Km", "0 km", (220, -150), (400, 80), 48, "#FFFFFFFF", top_left, tag="km_text"),
        button("load_scene Garage", "GARAGE", (150, -270), (260, 90), "#B03A3AFF",
               [call(canvas, "SpawnSinglePlayer", "load_scene", "Garage")], top_left, 40),
        button("RepositionPlayer", "RECOVER", (150, -380), (260, 90), "#2F7BEAFF",
               [call(canvas, "RepositionCar", "RepositionPlayer")], top_left, 40),
        {"name": "TestDrivePanel", "active": False, "components": [rt((0, -190), (760, 90), top),
                                                                   {"type": "Image", "fields": {"color": "#E0A020E0", "raycastTarget": False}}],
         "children": [label("Label", "TEST DRIVE", (0, 0), (760, 90), 52, "#FFFFFFFF")]},
        {"name": "RacePanel", "active": False, "components": [rt((0, 120), (1000, 560)), {"type": "Image", "fields": {"color": "#1E2533F0"}}],
         "children": [label("Title", "", (0, 190), (900, 100), 64),
                      label("Description", "", (0, 40), (900, 200), 40, "#D8DEE9FF"),
                      button("Race", "RACE", (-230, -190), (400, 120), "#2FA84FFF", []),
                      button("Cancel", "CANCEL", (230, -190), (400, 120), "#B03A3AFF", [])]},
    ]
    hud_children += [
        {"name": "DragCountdown", "active": False, "components": [rt((0, 160), (400, 220))],
         "children": [label("Time", "3", (0, 0), (400, 220), 180, "#FFD040FF")]},
        {"name": "RaceClock", "active": False, "components": [rt((0, -300), (900, 100), top),
                                                               {"type": "Image", "fields": {"color": "#00000080", "raycastTarget": False}}],
         "children": [label("Time", "0.0", (0, 0), (900, 100), 60)]},
        {"name": "ParkingHold", "active": False, "components": [rt((0, 260), (500, 160))],
         "children": [label("Time", "3", (0, 0), (500, 160), 120, "#60FF80FF")]},
        dict(label("SpeedCameraReward", "+3000", (0, 260), (700, 160), 110, "#FFD040FF"), active=False,
             components=[rt((0, 260), (700, 160)), text("+3000", 110, "#FFD040FF"), {"type": "CanvasGroup"}]),
    ]
    steps = ["Hold UP or W to drive, LEFT and RIGHT to steer.", "SPACE is the handbrake: it swings the tail round bends.",
             "Coins, fuel stations and gates are all over town. Have fun!"]
    tutorial = {"name": "Tutorial", "components": [rt((0, 0), (0, 0), (0, 0), (1, 1)),
                                                  {"type": "TutorialUI", "fields": {
                                                      "background": canvas + "/Tutorial/Background",
                                                      "tutorialStepsUIs": [canvas + "/Tutorial/Step %d" % k for k in range(len(steps))]}},
                                                  {"type": "TutorialMaster", "fields": {"tutorialUI": canvas + "/Tutorial"}}],
                "children": [{"name": "Background", "active": False, "components": [
                    rt((0, 0), (0, 0), (0, 0), (1, 1)), {"type": "Image", "fields": {"color": "#000000A0"}}]}]}
    for k, t in enumerate(steps):
        tutorial["children"].append({"name": "Step %d" % k, "active": False, "components": [
            rt((0, 0), (1100, 520)), {"type": "Image", "fields": {"color": "#1E2533F2"}},
            {"type": "TutorialUiPopup", "fields": {"closePopupButton": canvas + "/Tutorial/Step %d/ClosePopup" % k,
                                                   "background": canvas + "/Tutorial/Background"}}],
            "children": [label("Title", "STEP %d" % (k + 1), (0, 170), (1000, 110), 72),
                         label("Text", t, (0, 20), (1000, 200), 44, "#D8DEE9FF"),
                         button("ClosePopup", "GOT IT", (0, -170), (420, 120), "#2FA84FFF", [])]})
    hud_children.append(tutorial)
    # The money label shows the profile's money.
    for c in hud_children:
        if c["name"] == "Money":
            c["components"].append({"type": "MoneyLabel", "fields": {"label": canvas + "/Money"}})
    objects.append({"name": canvas, "components": [
        {"type": "RectTransform"}, {"type": "Canvas"},
        {"type": "Dashboard", "fields": rename(dash_fields)},
        {"type": "MobileControls", "fields": rename(mc_fields)},
        {"type": "RepositionCar"},
        {"type": "SpawnSinglePlayer", "fields": {
            "selectableVehicles": CARS, "spawnPoints": spawns, "tutorialSpawnPoints": ["Spawn Points/Tutorial Spawn Point"],
            "tutorialRoute": "Tutorial Route",
            "trafficComponent": "Traffic", "testDrivePanel": canvas + "/TestDrivePanel"}}],
        "children": hud_children})

    scene = {"name": "Drive City", "buildIndex": 30, "assemble": ["DriveCity"], "objects": objects}
    with open(os.path.join(ROOT, "assets/scenes/DriveCity.json"), "w") as f:
        json.dump(scene, f, indent=1)
        f.write("\n")


if __name__ == "__main__":
    main()
