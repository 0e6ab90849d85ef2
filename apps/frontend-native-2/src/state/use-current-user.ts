import { useUser } from "@clerk/clerk-react";

/** The signed-in auth user; throws "User not found" outside the signed-in area. */
export function useCurrentUser() {
  const { user } = useUser();
  if (!user) throw new Error("User not found");
  return user;
}
