import { useNavigate, useSearch } from "@tanstack/react-router";
import { NotesCollectionsContainer } from "@/components/collections";
import { NotesFilterView } from "@/components/notes";
import { NotesQuestsContainer } from "@/components/quests";
import { Tabs, TabsContent, TabsList, TabsTrigger } from "@/components/ui/tabs";

const MENU_TABS = ["notes", "collections", "todos"] as const;
type MenuTab = (typeof MENU_TABS)[number];

/** Whether a value names one of the side menu's tabs. */
export function isValidMenutab(value: string): value is MenuTab {
  return (MENU_TABS as readonly string[]).includes(value);
}

/** The side menu's tabs: notes list, collections tree, todo items. */
export function Menu() {
  const { menuTab } = useSearch({ from: "/app/$workspaceId" });
  const navigate = useNavigate();
  const select = (value: string) => {
    if (!isValidMenutab(value)) return;
    void navigate({ to: ".", search: ((prev: Record<string, unknown>) => ({ ...prev, menuTab: value })) as never });
  };
  return (
    // Inset from the panel's and the window's edges, so headings, buttons, highlights and borders stand clear of them.
    <Tabs value={menuTab ?? "notes"} onValueChange={select} className="flex min-h-0 flex-1 flex-col px-2 pt-1">
      <TabsList className="h-8 w-full shrink-0">
        <TabsTrigger value="notes">Notes</TabsTrigger>
        <TabsTrigger value="collections">Collections</TabsTrigger>
        <TabsTrigger value="todos">Todo Items</TabsTrigger>
      </TabsList>
      <TabsContent value="notes" className="min-h-0 flex-1">
        <NotesFilterView />
      </TabsContent>
      <TabsContent value="collections" className="min-h-0 flex-1 pb-4">
        <NotesCollectionsContainer />
      </TabsContent>
      <TabsContent value="todos" className="min-h-0 flex-1 pb-4">
        <NotesQuestsContainer />
      </TabsContent>
    </Tabs>
  );
}
