# Lists the active users and counts the projects of the database.
#   bash scripts/run.sh examples/list_users.py
import xonapp

for user in xonapp.evalocl("projektbearbeiter->select(aktiv)"):
    print(user.eval("loginName"))
print("Projekte:", xonapp.evalocl("projekt->size"))
