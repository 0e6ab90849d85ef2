// A stand-in system tray for a suite: the StatusNotifierWatcher that a tray host owns on the session bus,
// recording the items that register with it, and a way to press an item as a tray host does.
import dbus from "dbus-next";
import { waitFor } from "./wait.ts";

const watcherName = "org.kde.StatusNotifierWatcher";
const watcherPath = "/StatusNotifierWatcher";
const itemInterface = "org.kde.StatusNotifierItem";

/** What a tray host does when the user presses an item: left, middle and right button. */
export type TrayPress = "Activate" | "SecondaryActivate" | "ContextMenu";

class Watcher extends dbus.interface.Interface {
  readonly items: string[] = [];
  constructor() {
    super(watcherName);
  }
  RegisterStatusNotifierItem(service: string): void {
    this.items.push(service);
  }
  RegisterStatusNotifierHost(): void {}
  get RegisteredStatusNotifierItems(): string[] {
    return this.items;
  }
  get IsStatusNotifierHostRegistered(): boolean {
    return true;
  }
  get ProtocolVersion(): number {
    return 0;
  }
}

Watcher.configureMembers({
  methods: {
    RegisterStatusNotifierItem: { inSignature: "s", outSignature: "" },
    RegisterStatusNotifierHost: { inSignature: "s", outSignature: "" },
  },
  properties: {
    RegisteredStatusNotifierItems: { signature: "as", access: dbus.interface.ACCESS_READ },
    IsStatusNotifierHostRegistered: { signature: "b", access: dbus.interface.ACCESS_READ },
    ProtocolVersion: { signature: "i", access: dbus.interface.ACCESS_READ },
  },
});

/** The tray host's side of the bus: owns the watcher's name and talks to the items registered with it. */
export class StandInTray {
  private constructor(
    private readonly bus: dbus.MessageBus,
    private readonly watcher: Watcher,
  ) {}

  /** Connects to the bus at `address` and takes the watcher's well-known name. */
  static async start(address: string): Promise<StandInTray> {
    const bus = dbus.sessionBus({ busAddress: address });
    const watcher = new Watcher();
    bus.export(watcherPath, watcher);
    const reply = await bus.requestName(watcherName, dbus.NameFlag.DO_NOT_QUEUE);
    if (reply !== dbus.RequestNameReply.PRIMARY_OWNER) throw new Error(`could not own ${watcherName} (${reply})`);
    return new StandInTray(bus, watcher);
  }

  /** The bus names of the items registered so far. */
  get items(): readonly string[] {
    return this.watcher.items;
  }

  /** Waits for the one item of the program and returns its bus name. */
  async registeredItem(timeoutMs = 30_000): Promise<string> {
    return waitFor("a tray item to register with the watcher", () => this.items[0], { timeoutMs });
  }

  /** Reads a property of an item's StatusNotifierItem interface. */
  async property(service: string, name: string): Promise<unknown> {
    const reply = await this.bus.call(
      new dbus.Message({
        destination: service,
        path: "/StatusNotifierItem",
        interface: "org.freedesktop.DBus.Properties",
        member: "Get",
        signature: "ss",
        body: [itemInterface, name],
      }),
    );
    return (reply?.body[0] as dbus.Variant).value;
  }

  /** Whether a bus name (an item's) still has an owner. */
  async hasOwner(name: string): Promise<boolean> {
    const reply = await this.bus.call(
      new dbus.Message({
        destination: "org.freedesktop.DBus",
        path: "/org/freedesktop/DBus",
        interface: "org.freedesktop.DBus",
        member: "NameHasOwner",
        signature: "s",
        body: [name],
      }),
    );
    return reply?.body[0] as boolean;
  }

  /** Presses the item at a screen position as a tray host does. */
  async press(service: string, press: TrayPress, x = 10, y = 10): Promise<void> {
    await this.bus.call(
      new dbus.Message({
        destination: service,
        path: "/StatusNotifierItem",
        interface: itemInterface,
        member: press,
        signature: "ii",
        body: [x, y],
      }),
    );
  }

  stop(): void {
    this.bus.disconnect();
  }
}
