"""The main scene "Scenes/Planet": the central object with every manager, the
surface camera, the random-event manager, the music player, placeholders of
the interface objects (HUD, minimap, menus, popups, tutorial layer, frame-rate
overlay) and the templates: one item per resource type in a normal and a
boosted look, the gem, the pool set and the network object of a development
start.

The interface objects carry only their controller and the few children the
central system reaches; the interface work fills them in.
"""

from nodes import comp, num, obj, v3

CENTRAL = "KorvelSystem"
UI = "Interface"
HUD = UI + "/HUD"

# Interface colours (ColorManager), "#RRGGBB".
COLORS = [
    ("Action", "#2F9BFF"), ("ActionInactive", "#5C6B7A"), ("KorvelBlueLight", "#8CCBFF"),
    ("KorvelBlueDark", "#1D5C9E"), ("KorvelBlueSuperDark", "#0E2A47"), ("KorvelBackground", "#0B1724"),
    ("OverchargeFuelBar", "#4FD1FF"), ("NormalText", "#FFFFFF"), ("DisabledButton", "#3A434D"),
    ("DisabledButtonLabel", "#8A939C"), ("WarningRed", "#FF4B4B"), ("SemiWarningOrange", "#FF9A3C"),
    ("OkayishYellow", "#FFD84B"), ("GoodGreen", "#5BD46A"), ("UIGold", "#FFC940"),
    ("UIToggleSwitchGreen", "#3CC864"), ("UIToggleSwitchWhite", "#F2F2F2"), ("OutlineNormal", "#FFFFFF"),
    ("OutlineOvercharging", "#FF7A1A"), ("GemPink", "#FF5FC8"),
]

# One colour per artifact rarity, by the rarity's number.
RARITY_COLORS = ["#B8C2CC", "#5BD46A", "#3C9BFF", "#B05BFF", "#FFB22E", "#FF4B7D", "#FFFFFF", "#FFFFFF"]

SOUND_CLIPS = ["Notification", "FillBuildingStorageFX", "DroneLeave", "LevelupBuilding", "BuildingBought"]


def item(resource, boosted):
    name = "Item_%s%s" % (resource, "_Boosted" if boosted else "")
    size = 1.2 if boosted else 1.0
    return name, obj(name, [
        comp("ResourceItem", {"ItemType": resource, "yOffset": num(size / 2)}),
        comp("Renderer", {"boundsCenter": v3(0, 0, 0), "boundsSize": v3(size, size, size),
                          "material": "Items/%s%s" % (ITEM_LOOK.get(resource, resource), "Boosted" if boosted else "")}),
    ])


# Items that look like something other than their resource: oil travels in barrels.
ITEM_LOOK = {"Oil": "OilBarrel"}


def gem():
    """The gem item: its model, a burst when collected and a sparkle while it rides; each hand-out
    brings a floating catch button from the pool "UI"."""
    return obj("Gem", [
        comp("ResourceItem", {"ItemType": "Premium", "yOffset": 0.5}),
        comp("PremiumCollectableController", {"Model": "Model", "CollectionEffect": "CollectionEffect",
                                              "SparkeEffect": "SparkleEffect",
                                              "FloatingButtonPrefab": "@GemCatcherButton"}),
        comp("SphereCollider", {"center": v3(0, 0, 0), "radius": 1.0}),
    ], [
        obj("Model", [comp("Renderer", {"boundsCenter": v3(0, 0, 0), "boundsSize": v3(1, 1, 1),
                                        "material": "Items/Gem"})]),
        obj("CollectionEffect", [comp("ParticleSystem", {"playOnAwake": False})]),
        obj("SparkleEffect", [comp("ParticleSystem", {"playOnAwake": True})]),
    ])


def gem_catcher_button():
    """The gem's invisible catch button; it makes its rectangle, image and button when it wakes."""
    return obj("GemCatcherButton", [comp("GemCatcherUIButtonController")])


def ufo_reward_label():
    """The floating "+ amount" label; it makes its text, icon and alpha group when it wakes."""
    return obj("UfoCrashRewardDisplay", [comp("UfoCrashRewardDisplayController")])


def health_bar():
    """A crystal field's health bar: a track, the fill of the crystals left and "left/full"."""
    return ui("HealthBar", [
        comp("Image", {"color": "#000000A0", "raycastTarget": False}),
        comp("HealthBarController", {"FillerBar": "FillerBar", "HealthText": "HealthText"}),
        comp("Billboard"),
    ], [
        ui("FillerBar", [comp("Image", {"color": "#2A7FB8", "type": "Filled", "fillMethod": "Horizontal",
                                        "fillAmount": 1.0, "raycastTarget": False})], size=None),
        ui("HealthText", [comp("Text", {"text": "", "fontSize": 22, "alignment": "MiddleCenter",
                                        "raycastTarget": False})], size=None),
    ], size=(180, 30))


def ufo():
    """The UFO: its tappable model and the burst it shows on landing."""
    return obj("Ufo", [
        comp("UfoController", {"Speed": 30.0, "Explosion": "Explosion", "Model": "Model",
                               "RewardDisplayPrefab": "@UfoCrashRewardDisplay"}),
    ], [
        obj("Model", [
            comp("Renderer", {"boundsCenter": v3(0, 0, 0), "boundsSize": v3(6, 2, 6), "material": "Events/Ufo"}),
            comp("SphereCollider", {"center": v3(0, 0, 0), "radius": 3.0}),
            comp("UfoClickHandler"),
        ]),
        obj("Explosion", [comp("ParticleSystem", {"playOnAwake": False})]),
    ])


def ufo_reward_parent():
    """An overlay canvas below the interface's for the floating reward labels."""
    return obj("UfoRewardDisplayParent", [
        comp("Canvas", {"renderMode": "ScreenSpaceOverlay", "sortingOrder": -1,
                        "referenceResolution": [1080.0, 1920.0], "matchWidthOrHeight": 0.5}),
        comp("RectTransform", {"anchorMin": [0.0, 0.0], "anchorMax": [1.0, 1.0], "sizeDelta": [0.0, 0.0]}),
    ])


def background_music():
    """Tracks that loop side by side from the start; the cross-fader makes one audible at a time."""
    tracks = [obj("Track%d" % (i + 1), [comp("AudioSource", {"clip": clip, "volume": 0.0, "loop": True,
                                                              "playOnAwake": True})])
              for i, clip in enumerate(MUSIC_TRACKS)]
    return obj("BackgroundMusic", [
        comp("BackgroundMusicCrossFader", {"Tracks": ["BackgroundMusic/" + t["name"] for t in tracks],
                                           "trackDuration": 30.0, "FadeDuration": 3.0}),
    ], tracks)


def central_object(inputs, item_resources):
    pools = "@PrefabSpawnPools"
    korvel = {
        "SurfaceCamera": "SurfaceCamera",
        "RandomEvents": "RandomEvents",
        "NetworkAndGameServicesPrefab": "@NetworkAndGameServices",
        "Popups": UI + "/Popups",
        "Menus": UI + "/Menus",
        "HUD": HUD,
        "TutorialDisplay": UI + "/TutorialDisplay",
        "UfoRewardDisplayParent": "UfoRewardDisplayParent",
        "Minimap": HUD + "/Minimap",
        "CheatMenu": UI + "/CheatMenu",
        "GlobalResourceMultiplierForTesting": 1.0,
        "GlobalGemPrefab": "@Gem",
        "ConveyorMaterials": ["Belts/MainConveyor", "Belts/SideConveyor"],
        "BackgroundMusic": "BackgroundMusic",
        "PrefabSpawnPoolPrefab": pools,
        "SaveToBackendFrequency": 30.0,
        "PauseButtonPauseImage": HUD + "/PauseButton/PauseButtonPauseImage",
        "PauseButtonPlayImage": HUD + "/PauseButton/PauseButtonPlayImage",
    }
    artifacts = list(inputs.artifacts.keys())
    rarity_colors = RARITY_COLORS[:len(inputs.artifact_rarities)]
    components = [
        # The central system wakes first: the content store reads it when it wakes.
        comp("KorvelSystem", korvel),
        comp("ContentManager"),
        comp("ColorManager", dict(COLORS)),
        comp("DelayedEventHandler"),
        comp("ResourceWallet"),
        comp("ResearchEffectManager"),
        comp("OfflineProduction"),
        comp("AdManager"),
        comp("AreaProgressManager", {"TouchCam": "SurfaceCamera", "Minimap": HUD + "/Minimap"}),
        comp("BuildingOrderManager"),
        comp("DeviceLogController"),
        comp("SoundFX", {name: "Sounds/" + name for name in SOUND_CLIPS}),
        comp("TutorialManager"),
        comp("QuestTracker"),
        comp("ResourcePrefabMapper", {
            "MappedResources": list(item_resources),
            "ResourcePrefabs": ["@Item_" + r for r in item_resources],
            "BoostedResourcePrefabs": ["@Item_%s_Boosted" % r for r in item_resources],
        }),
        comp("ArtifactColorRarityMapper", {"ArtifactColors": rarity_colors}),
        comp("ArtifactImageMapper", {
            "ArtifactMappingID": artifacts,
            "ArtifactMappingImage": ["ArtifactIcons/" + a for a in artifacts],
        }),
    ] + service_managers()
    return obj(CENTRAL, components)


def service_managers():
    """The managers found by their instance: analytics (engine and backend), the local reminder
    notifications and the shop with its free-gems timer."""
    return [comp("AnalyticsManager"), comp("NotificationManager"), comp("ShopManager")]


def surface_camera():
    pan_zoom = {
        "camZoomMin": 15.0, "camZoomMax": 50.0, "camOverzoomMargin": 5.0, "zoomBackSpringFactor": 20.0,
        "camOverdragMargin2d": [5.0, 5.0], "dragBackSpringFactor": 10.0, "camFollowFactor": 15.0,
        "autoScrollDamp": 300.0, "autoScrollVelocityMax": 60.0, "dampFactorTimeMultiplier": 2.0,
        "customZoomSensitivity": 1.0, "followSpeed": 10.0, "GroundMask": ["Ground"], "useLayerGroundMask": True,
        "maxHorizonFallbackDistance": 1000.0,
    }
    # Looks down at the ground at 55 degrees; the planet's start position
    # replaces the position at every load, the rotation stays. The view angle lets the start zoom
    # show a row of buildings with their neighbours on a landscape screen.
    return obj("SurfaceCamera", [
        comp("Camera", {"fieldOfView": 60.0, "nearClipPlane": 0.3, "farClipPlane": 2000.0, "main": True}),
        comp("PanZoomCamera", pan_zoom),
        comp("ActiveBaseChecker"),
        comp("AudioSource", {"volume": 1.0, "loop": False, "playOnAwake": False}),
        # Developer pictures: F9 writes a high-resolution PNG under the data folder's CamShots/.
        comp("SR_RenderCamera"),
    ], position=v3(150, 45, 160), rotation=v3(55, 0, 0))


def ui(name, components=None, children=None, active=None, size=(100, 100), corner=None):
    """corner: ((ax, ay), (x, y)) pins the widget's matching corner to that anchor, offset by (x, y)."""
    if size is None:
        rect = {"anchorMin": [0.0, 0.0], "anchorMax": [1.0, 1.0], "sizeDelta": [0.0, 0.0]}
    else:
        rect = {"sizeDelta": [num(size[0]), num(size[1])]}
        if corner is not None:
            (ax, ay), (x, y) = corner
            rect.update({"anchorMin": [num(ax), num(ay)], "anchorMax": [num(ax), num(ay)],
                         "pivot": [num(ax), num(ay)], "anchoredPosition": [num(x), num(y)]})
    return obj(name, [comp("RectTransform", rect)] + (components or []), children, active=active)


def interface_hint_paths(inputs):
    """The interface's fixed hint-target slots by number: the path below the interface root of
    each slot's object ("" where the slot is registered at run time or has no object)."""
    entries = inputs.hint_targets["Interface"]
    paths = [""] * (max(e["Slot"] for e in entries) + 1)
    for e in entries:
        paths[e["Slot"]] = e.get("Path", "")
    return paths


MUSIC_TRACKS = ["Music/Track1", "Music/Track2", "Music/Track3"]
UFO_SPAWN_POINTS = [(-120.0, -120.0), (420.0, -120.0), (-120.0, 440.0), (420.0, 440.0)]


def random_events():
    """The random-event manager, its UFO entry points and the HUD parts it drives."""
    fields = {
        "normalConveyorSpeed": 6.0, "boostedConveyorSpeed": 12.0,
        "progressBar": HUD + "/EventBar",
        "EventButton": HUD + "/EventButton",
        "AnomalyButtonImage": HUD + "/EventButton/AnomalyButtonImage",
        "AnomalyButtonText": HUD + "/EventButton/AnomalyButtonText",
        "AnomalyButtonBackground": HUD + "/EventButton",
        "AnomalyIcon": "UI/Anomaly", "BugFrenzyIcon": "UI/BugFrenzy",
        "AnomalyDisappearanceProgressbar": HUD + "/EventButton/AnomalyDisappearanceProgressbar",
        "UFOSpawnPoints": ["RandomEvents/UFOSpawnPoints/UFOSpawnPoint_%d" % i for i in range(len(UFO_SPAWN_POINTS))],
        "UfoPrefab": "@Ufo",
    }
    points = obj("UFOSpawnPoints", children=[
        obj("UFOSpawnPoint_%d" % i, position=v3(x, 30, z)) for i, (x, z) in enumerate(UFO_SPAWN_POINTS)])
    return obj("RandomEvents", [comp("RandomEventsManager", fields)], [points])


def bar(name, fill_color, with_text, size, corner, active):
    """A progress bar: a track with a horizontally filled image and an optional time text."""
    fields = {"FillerBar": "%s/%s/FillerBar" % (HUD, name) if "/" not in name else name + "/FillerBar"}
    children = [ui("FillerBar", [comp("Image", {"color": fill_color, "type": "Filled", "fillMethod": "Horizontal",
                                                "fillAmount": 1.0, "raycastTarget": False})], size=None)]
    if with_text:
        # The fill is the part still to run, so the text shows the seconds left.
        fields["RemainingDurationText"] = "%s/%s/RemainingDurationText" % (HUD, name)
        children.append(ui("RemainingDurationText", [comp("Text", {"text": "", "fontSize": 24,
                                                                   "alignment": "MiddleCenter"})], size=None))
    return ui(name.split("/")[-1], [comp("Image", {"color": "#FFFFFF26", "raycastTarget": False}),
                                    comp("ProgressBarController", fields)],
              children, active=active, size=size, corner=corner)


def event_hud():
    """The event button (with its countdown bar) and the event bar of a running event."""
    button_path = HUD + "/EventButton"
    countdown = bar(button_path + "/AnomalyDisappearanceProgressbar", "#FFFFFF", False, (280, 10),
                    ((0.5, 0.0), (0.0, 6.0)), None)
    button = ui("EventButton", [
        comp("Image", {"color": "#2F9BFF"}),
        comp("Button", {"onClick": [{"target": "RandomEvents", "component": "RandomEventsManager",
                                     "method": "OnAnomalyButton"}]}),
    ], [
        ui("AnomalyButtonImage", [comp("Image", {"sprite": "UI/Anomaly", "raycastTarget": False})], size=(72, 72),
           corner=((0.0, 0.5), (10.0, 4.0))),
        ui("AnomalyButtonText", [comp("Text", {"text": "Anomaly detected!", "fontSize": 26,
                                               "alignment": "MiddleLeft", "raycastTarget": False})],
           size=(200, 72), corner=((1.0, 0.5), (-8.0, 4.0))),
        countdown,
    ], active=False, size=(300, 104), corner=((0.0, 0.5), (16.0, -40.0)))
    event_bar = bar("EventBar", "#FF5FC8", True, (520, 40), ((0.5, 1.0), (0.0, -190.0)), False)
    return [button, event_bar]


def interface(inputs):
    hud = ui("HUD", [comp("HUDController", {"HudAudioSource": HUD + "/HudAudioSource",
                                            "SavingIndicator": HUD + "/SavingIndicator",
                                            "PausedOverlay": HUD + "/PausedOverlay"})], [
        obj("HudAudioSource", [comp("AudioSource", {"volume": 0.0, "loop": False, "playOnAwake": False})]),
        ui("SavingIndicator", [comp("Text", {"text": "", "fontSize": 14, "alignment": "LowerRight"})],
           active=False, size=(160, 24)),
        # Shown while the game is paused: the world dimmed under a large word; taps pass through to
        # the pause button, which stays above it.
        ui("PausedOverlay", [comp("Image", {"color": "#03060AA6", "raycastTarget": False})], [
            ui("PausedText", [comp("Text", {"text": "Paused", "fontSize": 96, "alignment": "MiddleCenter",
                                            "raycastTarget": False})], size=(900, 140), corner=((0.5, 0.5), (0.0, 40.0))),
            ui("PausedHint", [comp("Text", {"text": "Tap the play button to go on", "fontSize": 40,
                                            "alignment": "MiddleCenter", "raycastTarget": False})],
               size=(900, 70), corner=((0.5, 0.5), (0.0, -70.0))),
        ], active=False, size=None),
        ui("PauseButton", [comp("Image", {"sprite": "UI/RoundButton"}),
                           comp("Button", {"onClick": [{"target": "KorvelSystem", "component": "KorvelSystem",
                                                        "method": "PauseUnpause"}]})], [
            ui("PauseButtonPauseImage", [comp("Image", {"sprite": "UI/Pause", "raycastTarget": False})], size=(88, 88)),
            ui("PauseButtonPlayImage", [comp("Image", {"sprite": "UI/Play", "raycastTarget": False})], active=False,
               size=(88, 88)),
        ], size=(100, 100), corner=((1.0, 1.0), (-24.0, -150.0))),
        ui("Minimap", [comp("MinimapController")], size=(200, 200)),
    ] + event_hud(), size=None)
    menus = ui("Menus", [comp("MenuController", {"SpeedButton": UI + "/Menus/SpeedButton"})], [
        ui("SpeedButton", [
            comp("Image", {"sprite": "UI/SpeedButton"}),
            comp("Button"),
            comp("AudioSource", {"volume": 1.0, "loop": False, "playOnAwake": False}),
            comp("SpeedUpButtonController", {"ButtonAudio": UI + "/Menus/SpeedButton"}),
        ], active=False, size=(120, 120)),
    ], size=None)
    popups = ui("Popups", [comp("PopupManager")], size=None)
    # Switched on by the central system at the end of each planet load.
    tutorial = ui("TutorialDisplay", [comp("TutorialDisplayManager", {"InterfaceTargets": interface_hint_paths(inputs)})],
                  active=False, size=None)
    cheat = ui("CheatMenu", [comp("Text", {"text": "", "fontSize": 12, "alignment": "UpperLeft"})],
               size=(240, 60))
    return obj(UI, [
        comp("Canvas", {"renderMode": "ScreenSpaceOverlay", "sortingOrder": 0,
                        "referenceResolution": [1080.0, 1920.0], "matchWidthOrHeight": 0.5}),
        comp("RectTransform", {"anchorMin": [0.0, 0.0], "anchorMax": [1.0, 1.0], "sizeDelta": [0.0, 0.0]}),
    ], [hud, menus, popups, tutorial, cheat])


def templates(item_resources):
    out = {}
    for r in item_resources:
        for boosted in (False, True):
            name, node = item(r, boosted)
            out[name] = node
    out["Gem"] = gem()
    out["PrefabSpawnPools"] = obj("PrefabSpawnPools", children=[
        obj("Resources", [comp("SpawnPool", {"poolName": "Resources"})]),
        obj("UI", [comp("SpawnPool", {"poolName": "UI"})]),
    ])
    out["Ufo"] = ufo()
    out["GemCatcherButton"] = gem_catcher_button()
    out["UfoCrashRewardDisplay"] = ufo_reward_label()
    out["HealthBar"] = health_bar()
    out["NetworkAndGameServices"] = obj("NetworkAndGameServices", [
        comp("NetworkManager"),
        comp("GameServicesManager"),
    ])
    return out


def build(inputs):
    # Every resource an item can stand for; gems have their own template.
    item_resources = [r for r in inputs.resource_types if r not in ("None", "Premium")]
    roots = [
        central_object(inputs, item_resources),
        surface_camera(),
        random_events(),
        background_music(),
        ufo_reward_parent(),
        interface(inputs),
    ]
    return {"objects": roots, "templates": templates(item_resources)}
